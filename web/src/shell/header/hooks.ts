export { useSipRegistered, useOwnPresence, type OwnPresence } from '../../phone/engine/ownPresence';
export { useElapsedSeconds } from '../../core/ui/useElapsedSeconds';

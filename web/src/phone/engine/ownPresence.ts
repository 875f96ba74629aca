import { usePhoneStore } from './phoneStore';

export function useSipRegistered(): boolean {
  return usePhoneStore((s) => s.registered);
}

export type OwnPresence = 'available' | 'busy' | 'offline';

/** The user's presence follows the phone: offline unregistered, busy in any call. */
export function useOwnPresence(): OwnPresence {
  const registered = useSipRegistered();
  const callState = usePhoneStore((s) => s.callState);
  if (!registered) return 'offline';
  return callState === 'idle' ? 'available' : 'busy';
}

/**
 * Stand-in for the softphone hook until the phone engine lands: it keeps the handle's shape and its
 * documented refusals, but owns no user agent, so it never registers and no call can be placed.
 */
import { useSessionStore } from '../auth/sessionStore';
import { usePhoneStore } from './engine/phoneStore';
import type { SipControls } from './sipControls';

const nothing = () => undefined;

export function useSip(): SipControls {
  const callState = usePhoneStore((s) => s.callState);
  const registered = usePhoneStore((s) => s.registered);
  return {
    connect: async () => {
      const s = useSessionStore.getState();
      if (!s.sipExtension || !s.sipEncryptedPassword || !s.sipServer || !s.accessToken) {
        throw new Error('Missing SIP credentials');
      }
    },
    disconnect: async () => undefined,
    isConnected: registered,
    callState,
    isInCall: callState !== 'idle',
    call: async () => {
      throw new Error('Not connected');
    },
    answer: async () => {
      throw new Error('Not connected');
    },
    hangup: async () => undefined,
    hold: nothing,
    unhold: nothing,
    toggleHold: nothing,
    isHeld: false,
    mute: nothing,
    unmute: nothing,
    toggleMute: nothing,
    isMuted: false,
    getMicTrack: () => null,
    transfer: nothing,
    startAttendedTransfer: nothing,
    cancelAttendedTransfer: nothing,
    completeAttendedTransfer: nothing,
    swapCalls: nothing,
    mergeIntoConference: nothing,
    endConference: nothing,
    sendDTMF: nothing,
  };
}

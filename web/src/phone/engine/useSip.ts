/**
 * The one owner of the softphone of a signed-in user: it builds one SipPhone per connection attempt from
 * the session's SIP credentials, never runs two attempts at once, rebuilds the user agent when the
 * registration stays dead, reconnects when the network returns, and hands screens one `SipControls`.
 */
import { useCallback, useEffect, useRef } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import './hubEvents';
import { usePhoneStore } from './phoneStore';
import { callStartFailureText, reportCallFailure } from './callFailure';
import { SipPhone } from './SipPhone';
import type { SipControls } from './sipControls';
import { decryptSipPassword } from './sipPassword';

export const SIP_WATCHDOG_INTERVAL_MS = 60000;
export const SIP_WATCHDOG_DEAD_MS = 120000;

export const KEY_MISMATCH_MESSAGE =
  'SIP password decrypt failed (key mismatch — likely token rotated since this ciphertext was issued; user needs to re-login)';

/** Operations of the consultation and conference calls; a phone without them refuses them by name. */
type CallLegOps = {
  transfer(target: string): Promise<void> | void;
  startAttendedTransfer(target: string): Promise<void> | void;
  cancelAttendedTransfer(): Promise<void> | void;
  completeAttendedTransfer(): Promise<void> | void;
  swapCalls(): Promise<void> | void;
  mergeIntoConference(): Promise<void> | void;
  endConference(): Promise<void> | void;
};

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function errorName(error: unknown): string | undefined {
  return error !== null && typeof error === 'object' ? (error as { name?: string }).name : undefined;
}

export function useSip(): SipControls {
  const registered = usePhoneStore((s) => s.registered);
  const callState = usePhoneStore((s) => s.callState);
  const held = usePhoneStore((s) => s.held);
  const muted = usePhoneStore((s) => s.muted);
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const sipEncryptedPassword = useSessionStore((s) => s.sipEncryptedPassword);
  const sipServer = useSessionStore((s) => s.sipServer);
  const accessToken = useSessionStore((s) => s.accessToken);

  const phoneRef = useRef<SipPhone | null>(null);
  const connecting = useRef(false);
  const lastAlive = useRef(0);
  const passwordCache = useRef<{ encrypted: string; plaintext: string } | null>(null);
  // False once the owner is gone: an attempt still unwrapping then must not leave a user agent behind.
  const mounted = useRef(true);

  const disconnect = useCallback(async () => {
    const phone = phoneRef.current;
    if (!phone) return;
    phoneRef.current = null;
    await phone.disconnect();
  }, []);

  const connect = useCallback(async () => {
    const s = useSessionStore.getState();
    if (!s.sipExtension || !s.sipEncryptedPassword || !s.sipServer || !s.accessToken) {
      throw new Error('Missing SIP credentials');
    }
    if (connecting.current) {
      appLog.debug('sip_connect_already_in_progress');
      return;
    }
    connecting.current = true;
    try {
      await disconnect();
      usePhoneStore.getState().setConnectionStatus('connecting');
      let plaintext: string;
      const cached = passwordCache.current;
      if (cached && cached.encrypted === s.sipEncryptedPassword) {
        plaintext = cached.plaintext;
      } else {
        try {
          plaintext = await decryptSipPassword(s.sipEncryptedPassword, s.accessToken);
        } catch (e) {
          if (errorName(e) === 'OperationError') throw new Error(KEY_MISMATCH_MESSAGE);
          throw e;
        }
        passwordCache.current = { encrypted: s.sipEncryptedPassword, plaintext };
      }
      if (!mounted.current) {
        passwordCache.current = null;
        usePhoneStore.getState().setConnectionStatus('disconnected');
        return;
      }
      const phone = new SipPhone({
        server: s.sipServer,
        extension: s.sipExtension,
        username: s.sipUsername,
        password: plaintext,
        displayName: s.sipExtension,
        domain: s.sipDomain,
      });
      phoneRef.current = phone;
      appLog.info('sip_creating_user_agent', {
        ua_id: phone.getId(),
        server: s.sipServer,
        extension: s.sipExtension,
        username: s.sipUsername,
        domain: s.sipDomain,
      });
      await phone.connect();
      lastAlive.current = Date.now();
    } catch (e) {
      // Every failed connect shows as an error rather than "connecting" for good.
      usePhoneStore.getState().setConnectionStatus('error');
      throw e;
    } finally {
      connecting.current = false;
    }
  }, [disconnect]);

  const connectRef = useRef(connect);
  connectRef.current = connect;

  useEffect(() => {
    if (registered) lastAlive.current = Date.now();
  }, [registered]);

  // Restarted from zero whenever the registration, the credentials or the token change.
  useEffect(() => {
    if (!sipExtension || !sipEncryptedPassword || !sipServer) return;
    const timer = setInterval(() => {
      if (usePhoneStore.getState().registered) return;
      const deadFor = Date.now() - lastAlive.current;
      if (deadFor < SIP_WATCHDOG_DEAD_MS) return;
      const phone = phoneRef.current;
      if (phone?.isConnected()) {
        // The last sign of life stays as it is, so this repeats at every tick until registered.
        appLog.warn('sip_watchdog_force_register', { dead_for_ms: deadFor });
        phone.forceRegister();
        return;
      }
      appLog.warn('sip_watchdog_recreating_ua', { dead_for_ms: deadFor });
      lastAlive.current = Date.now();
      connectRef.current().catch((e: unknown) => {
        appLog.error('sip_watchdog_reconnect_failed', { message: messageOf(e) });
      });
    }, SIP_WATCHDOG_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [registered, sipExtension, sipEncryptedPassword, sipServer, accessToken]);

  useEffect(() => {
    const onOffline = () => appLog.warn('sip_network_offline');
    const onOnline = () => {
      appLog.info('sip_network_online');
      const s = useSessionStore.getState();
      if (usePhoneStore.getState().registered) return;
      if (!s.sipExtension || !s.sipEncryptedPassword || !s.sipServer) return;
      appLog.info('sip_network_online_reconnecting');
      connectRef.current().catch((e: unknown) => {
        appLog.warn('sip_network_online_reconnect_failed', { message: messageOf(e) });
      });
    };
    window.addEventListener('offline', onOffline);
    window.addEventListener('online', onOnline);
    return () => {
      window.removeEventListener('offline', onOffline);
      window.removeEventListener('online', onOnline);
    };
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      passwordCache.current = null;
      void disconnect();
    };
  }, [disconnect]);

  const legOp = <K extends keyof CallLegOps>(name: K, ...args: Parameters<CallLegOps[K]>) => {
    const phone = phoneRef.current as (SipPhone & Partial<CallLegOps>) | null;
    if (!phone) return Promise.resolve();
    const op = phone[name] as ((...a: Parameters<CallLegOps[K]>) => Promise<void> | void) | undefined;
    if (typeof op !== 'function') return Promise.reject(new Error('Transfer not available'));
    try {
      return Promise.resolve(op.apply(phone, args));
    } catch (e) {
      return Promise.reject(e);
    }
  };

  const hold = async () => {
    await phoneRef.current?.hold();
  };
  const unhold = async () => {
    await phoneRef.current?.unhold();
  };
  const mute = () => phoneRef.current?.setMuted(true);
  const unmute = () => phoneRef.current?.setMuted(false);

  return {
    connect,
    disconnect,
    isConnected: registered,
    callState,
    isInCall: callState !== 'idle',
    call: async (number: string) => {
      try {
        const phone = phoneRef.current;
        if (!phone || !usePhoneStore.getState().registered) throw new Error('Not connected');
        await phone.call(number);
      } catch (e) {
        // Otherwise a call that cannot start leaves the user with nothing but a log line.
        reportCallFailure(callStartFailureText(e));
        throw e;
      }
    },
    answer: async () => {
      const phone = phoneRef.current;
      if (!phone) throw new Error('Not connected');
      await phone.answer();
    },
    hangup: async () => {
      await phoneRef.current?.hangup();
    },
    hold,
    unhold,
    toggleHold: () => (usePhoneStore.getState().held ? unhold() : hold()),
    isHeld: held,
    mute,
    unmute,
    toggleMute: () => (usePhoneStore.getState().muted ? unmute() : mute()),
    isMuted: muted,
    getMicTrack: () => phoneRef.current?.getMicTrack() ?? null,
    transfer: (target: string) => legOp('transfer', target),
    startAttendedTransfer: (target: string) => legOp('startAttendedTransfer', target),
    cancelAttendedTransfer: () => legOp('cancelAttendedTransfer'),
    completeAttendedTransfer: () => legOp('completeAttendedTransfer'),
    swapCalls: () => legOp('swapCalls'),
    mergeIntoConference: () => legOp('mergeIntoConference'),
    endConference: () => legOp('endConference'),
    sendDTMF: async (tone: string) => {
      phoneRef.current?.sendDTMF(tone);
    },
  };
}

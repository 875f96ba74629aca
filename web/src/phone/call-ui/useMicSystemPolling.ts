import { useEffect } from 'react';
import { appLog } from '../../core/log/appLog';
import { hasPrunedInputDevice, pruneStaleAudioDevices } from '../engine/audio';
import { usePhoneStore } from '../engine/phoneStore';
import { MIC_POLL_MS, messageOf, pollMicSystemState, useMicGuardStore } from './micGuard';

/** Keeps the system microphone's state fresh for as long as the signed-in session is shown. */
export function useMicSystemPolling(): void {
  const inputDevice = usePhoneStore((s) => s.audioInputDevice);

  useEffect(() => {
    let tornDown = false;
    let failing = false;

    const poll = () => {
      // Where the system tells of no new device, this look is how a headset plugged in again is found.
      if (hasPrunedInputDevice()) void pruneStaleAudioDevices();
      pollMicSystemState().then(
        () => {
          failing = false;
        },
        (e: unknown) => {
          if (!failing) appLog.warn('mic_system_state_failed', { message: messageOf(e) });
          failing = true;
          // A guard that cannot ask shows no warning rather than a stale one.
          if (!tornDown) useMicGuardStore.getState().set({ problem: null });
        },
      );
    };

    poll();
    const timer = setInterval(poll, MIC_POLL_MS);
    window.addEventListener('focus', poll);
    const media = navigator.mediaDevices as MediaDevices | undefined;
    media?.addEventListener?.('devicechange', poll);
    return () => {
      tornDown = true;
      clearInterval(timer);
      window.removeEventListener('focus', poll);
      media?.removeEventListener?.('devicechange', poll);
    };
  }, [inputDevice]);
}

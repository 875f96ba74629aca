import { useEffect } from 'react';
import { invoke } from '../core/host/index';
import { appLog } from '../core/log/appLog';
import { useMicGuardStore, type MicProblem } from './micGuardStore';
import { usePhoneStore } from './engine/phoneStore';

export const MIC_POLL_INTERVAL_MS = 2_000;
/** Below this the system volume counts as silent. */
export const MIC_SILENT_VOLUME = 0.02;

interface MicSystemState {
  found: boolean;
  name: string;
  muted: boolean;
  volume: number | null;
}

export function micProblemOf(state: Partial<MicSystemState> | null | undefined): MicProblem | null {
  if (!state || !state.found) return null;
  if (state.muted) return 'muted';
  if (typeof state.volume === 'number' && state.volume < MIC_SILENT_VOLUME) return 'volume_zero';
  return null;
}

/** The label of the chosen input device; nothing for the system's default or an unknown device. */
export async function labelOf(deviceId: string): Promise<string | null> {
  if (!deviceId || deviceId === 'default' || !navigator.mediaDevices?.enumerateDevices) return null;
  try {
    const devices = await navigator.mediaDevices.enumerateDevices();
    return devices.find((d) => d.kind === 'audioinput' && d.deviceId === deviceId)?.label || null;
  } catch {
    return null;
  }
}

/** Keeps the system microphone findings fresh while the calling component lives. */
export function useMicSystemPolling(): void {
  const inputDevice = usePhoneStore((s) => s.audioInputDevice);

  useEffect(() => {
    let stopped = false;
    let failing = false;
    let latest = 0;

    const query = async () => {
      const run = ++latest;
      try {
        const state = await invoke<MicSystemState | null>('mic_system_state', {
          label: await labelOf(inputDevice),
        });
        if (stopped || run !== latest) return;
        failing = false;
        useMicGuardStore.getState().setFinding(micProblemOf(state), state?.name ?? '');
      } catch (e) {
        if (stopped || run !== latest) return;
        useMicGuardStore.getState().setFinding(null, '');
        if (!failing) {
          appLog.warn('mic_system_state_failed', { message: e instanceof Error ? e.message : String(e) });
        }
        failing = true;
      }
    };

    void query();
    const timer = setInterval(() => void query(), MIC_POLL_INTERVAL_MS);
    const onChange = () => void query();
    window.addEventListener('focus', onChange);
    navigator.mediaDevices?.addEventListener?.('devicechange', onChange);
    return () => {
      stopped = true;
      clearInterval(timer);
      window.removeEventListener('focus', onChange);
      navigator.mediaDevices?.removeEventListener?.('devicechange', onChange);
    };
  }, [inputDevice]);
}

import { invoke } from '../core/host/index';
import { appLog } from '../core/log/appLog';
import { useMicGuardStore } from './micGuardStore';
import { usePhoneStore } from './engine/phoneStore';
import { labelOf, micProblemOf } from './useMicSystemPolling';

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Switches the chosen microphone on in the system (also raising a volume at zero); never fails. */
export async function unmuteSystemMic(): Promise<void> {
  const store = useMicGuardStore.getState();
  store.setTurningOn(true);
  try {
    const label = await labelOf(usePhoneStore.getState().audioInputDevice);
    const state = await invoke<{ found: boolean; name: string; muted: boolean; volume: number | null }>(
      'mic_system_unmute',
      { label },
    );
    useMicGuardStore.getState().setFinding(micProblemOf(state), state?.name ?? '');
  } catch (e) {
    appLog.warn('mic_system_unmute_failed', { message: messageOf(e) });
  } finally {
    useMicGuardStore.getState().setTurningOn(false);
  }
}

export function openSoundSettings(): void {
  invoke('open_sound_settings').catch((e: unknown) =>
    appLog.warn('open_sound_settings_failed', { message: messageOf(e) }),
  );
}

import { create } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { invoke } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';
import { useCallMicStore } from '../engine/callMicrophone';
import { usePhoneStore } from '../engine/phoneStore';

export type MicProblem = 'muted' | 'volume_zero';

/** What the host knows of a capture device in the operating system. */
export interface MicSystemState {
  found: boolean;
  name: string;
  muted: boolean;
  volume: number | null;
}

/** "system": what the host says of the chosen device; "device": the running call has no microphone at all. */
export interface MicWarning {
  kind: 'system' | 'device';
  problem: MicProblem | 'missing';
  name: string;
}

export const MIC_VOLUME_ZERO_THRESHOLD = 0.02;
export const MIC_POLL_MS = 2000;

interface MicGuardFields {
  name: string;
  problem: MicProblem | null;
  turningOn: boolean;
}

export interface MicGuardState extends MicGuardFields {
  set(fields: Partial<MicGuardFields>): void;
}

export const useMicGuardStore = create<MicGuardState>()((set) => ({
  name: '',
  problem: null,
  turningOn: false,
  set: (fields) => set(fields),
}));

export function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export function micProblemOf(state: MicSystemState | null | undefined): MicProblem | null {
  if (!state?.found) return null;
  if (state.muted) return 'muted';
  // A device the host cannot read a level of is treated as silent rather than as fine.
  if ((state.volume ?? 0) < MIC_VOLUME_ZERO_THRESHOLD) return 'volume_zero';
  return null;
}

/** The label of the input device chosen for calls; nothing means the system's default device. */
export async function selectedMicLabel(): Promise<string | undefined> {
  const deviceId = usePhoneStore.getState().audioInputDevice;
  if (!deviceId || deviceId === 'default') return undefined;
  try {
    const devices = await navigator.mediaDevices.enumerateDevices();
    const device = devices.find((d) => d.kind === 'audioinput' && d.deviceId === deviceId);
    return device?.label || undefined;
  } catch {
    return undefined;
  }
}

export function applyMicState(state: MicSystemState | null | undefined): void {
  const problem = micProblemOf(state);
  const name = state?.name ?? '';
  const store = useMicGuardStore.getState();
  if (problem !== store.problem) {
    const volume = state?.volume;
    appLog.info('mic_system_state', {
      problem,
      name,
      volume: typeof volume === 'number' ? Math.round(volume * 100) : null,
    });
  }
  store.set({ name, problem });
}

async function labelArgs(): Promise<{ label: string | null }> {
  return { label: (await selectedMicLabel()) ?? null };
}

/** One question to the host; rejects when the host command fails. */
export async function pollMicSystemState(): Promise<void> {
  const state = await invoke<MicSystemState | null>('mic_system_state', await labelArgs());
  applyMicState(state);
}

/** Switches the chosen microphone on (the host also raises a volume at zero); never rejects. */
export async function unmuteSystemMic(): Promise<void> {
  useMicGuardStore.getState().set({ turningOn: true });
  try {
    const state = await invoke<MicSystemState | null>('mic_system_unmute', await labelArgs());
    applyMicState(state);
  } catch (e) {
    appLog.warn('mic_system_unmute_failed', { message: messageOf(e) });
  } finally {
    useMicGuardStore.getState().set({ turningOn: false });
  }
}

export function openSoundSettings(): void {
  invoke('open_sound_settings').catch((e: unknown) =>
    appLog.warn('open_sound_settings_failed', { message: messageOf(e) }),
  );
}

export function useMicWarning(): MicWarning | null {
  const { problem, name } = useMicGuardStore(useShallow((s) => ({ problem: s.problem, name: s.name })));
  if (problem === null) return null;
  return { kind: 'system', problem, name };
}

/**
 * The call panel's warning: the system's, else the one of a call left without any microphone, which the
 * panel shows as it shows a muted one at the start of a call.
 */
export function useCallMicWarning(): MicWarning | null {
  const system = useMicWarning();
  const missing = useCallMicStore((s) => s.status === 'missing');
  if (system) return system;
  return missing ? { kind: 'device', problem: 'missing', name: '' } : null;
}

/** Changes exactly when a different warning appears, so a component can react to a new one. */
export function micWarningKey(warning: MicWarning | null): string {
  return warning ? `${warning.kind}:${warning.problem}` : '';
}

/**
 * The phone's state as the rest of the UI reads it. Only the two audio choices outlive the window; the
 * call state and the registration belong to the running softphone.
 */
import { create } from 'zustand';

export const AUDIO_STORAGE_KEY = 'qev-uc-audio';

export type CallState = 'idle' | 'calling' | 'connecting' | 'ringing' | 'connected';

export interface PhoneState {
  callState: CallState;
  registered: boolean;
  audioInputDevice: string;
  audioOutputDevice: string;
  setAudioInputDevice(id: string): void;
  setAudioOutputDevice(id: string): void;
  setCallState(state: CallState): void;
  setRegistered(value: boolean): void;
}

interface AudioChoices {
  audioInputDevice: string;
  audioOutputDevice: string;
}

function loadAudioChoices(): AudioChoices {
  const choices: AudioChoices = { audioInputDevice: 'default', audioOutputDevice: 'default' };
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(AUDIO_STORAGE_KEY) ?? 'null');
    const state = (parsed as { state?: Record<string, unknown> } | null)?.state;
    if (state && typeof state.audioInputDevice === 'string')
      choices.audioInputDevice = state.audioInputDevice;
    if (state && typeof state.audioOutputDevice === 'string')
      choices.audioOutputDevice = state.audioOutputDevice;
  } catch {
    // A damaged or blocked storage leaves the system defaults.
  }
  return choices;
}

export const usePhoneStore = create<PhoneState>()((set) => ({
  callState: 'idle',
  registered: false,
  ...loadAudioChoices(),
  setAudioInputDevice: (audioInputDevice) => set({ audioInputDevice }),
  setAudioOutputDevice: (audioOutputDevice) => set({ audioOutputDevice }),
  setCallState: (callState) => set({ callState }),
  setRegistered: (registered) => set({ registered }),
}));

usePhoneStore.subscribe((state, previous) => {
  if (
    state.audioInputDevice === previous.audioInputDevice &&
    state.audioOutputDevice === previous.audioOutputDevice
  )
    return;
  try {
    localStorage.setItem(
      AUDIO_STORAGE_KEY,
      JSON.stringify({
        state: { audioInputDevice: state.audioInputDevice, audioOutputDevice: state.audioOutputDevice },
        version: 0,
      }),
    );
  } catch {
    // The choice still holds for this run.
  }
});

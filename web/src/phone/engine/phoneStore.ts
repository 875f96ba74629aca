/**
 * The phone's one shared state. The engine writes registration, call, hold, mute, consultation and
 * conference; screens read it. Only the two audio device choices outlive the document.
 */
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';

export const AUDIO_STORAGE_KEY = 'qev-uc-audio';
export const DEFAULT_AUDIO_DEVICE = 'default';

export type ConnectionStatus = 'disconnected' | 'connecting' | 'connected' | 'error';
export type CallState = 'idle' | 'calling' | 'connecting' | 'ringing' | 'connected';
export type CallDirection = 'inbound' | 'outbound';
export type TransferMode = 'none' | 'picking' | 'consulting';
export type ConsultIntent = 'transfer' | 'conference';

export interface Consultation {
  state: 'calling' | 'connecting' | 'connected';
  remoteNumber: string;
  remoteName: string;
  startTime: Date | null;
}

export interface PhoneFields {
  registered: boolean;
  connectionStatus: ConnectionStatus;
  callState: CallState;
  remoteNumber: string;
  remoteName: string;
  queueLabel: string;
  autoAnswered: boolean;
  callStartTime: Date | null;
  direction: CallDirection | null;
  held: boolean;
  muted: boolean;
  audioInputDevice: string;
  audioOutputDevice: string;
  transferMode: TransferMode;
  consultation: Consultation | null;
  conferenceActive: boolean;
  consultIntent: ConsultIntent | null;
}

export interface PhoneState extends PhoneFields {
  setRegistered(value: boolean): void;
  setConnectionStatus(value: ConnectionStatus): void;
  setCallState(value: CallState): void;
  setRemoteNumber(value: string): void;
  setRemoteName(value: string): void;
  setQueueLabel(value: string): void;
  setAutoAnswered(value: boolean): void;
  setCallStartTime(value: Date | null): void;
  setDirection(value: CallDirection | null): void;
  setHeld(value: boolean): void;
  setMuted(value: boolean): void;
  setAudioInputDevice(value: string): void;
  setAudioOutputDevice(value: string): void;
  setTransferMode(value: TransferMode): void;
  setConsultation(value: Consultation | null): void;
  setConferenceActive(value: boolean): void;
  setConsultIntent(value: ConsultIntent | null): void;
  updateConsultation(patch: Partial<Consultation>): void;
  resetCall(): void;
}

/** What a call leaves behind when it is over; registration and devices are not part of a call. */
export const IDLE_CALL = {
  callState: 'idle',
  remoteNumber: '',
  remoteName: '',
  queueLabel: '',
  autoAnswered: false,
  callStartTime: null,
  direction: null,
  held: false,
  muted: false,
  transferMode: 'none',
  consultation: null,
  conferenceActive: false,
  consultIntent: null,
} as const satisfies Partial<PhoneFields>;

export const usePhoneStore = create<PhoneState>()(
  persist(
    (set) => ({
      registered: false,
      connectionStatus: 'disconnected',
      ...IDLE_CALL,
      audioInputDevice: DEFAULT_AUDIO_DEVICE,
      audioOutputDevice: DEFAULT_AUDIO_DEVICE,
      setRegistered: (registered) => set({ registered }),
      setConnectionStatus: (connectionStatus) => set({ connectionStatus }),
      setCallState: (callState) => set({ callState }),
      setRemoteNumber: (remoteNumber) => set({ remoteNumber }),
      setRemoteName: (remoteName) => set({ remoteName }),
      setQueueLabel: (queueLabel) => set({ queueLabel }),
      setAutoAnswered: (autoAnswered) => set({ autoAnswered }),
      setCallStartTime: (callStartTime) => set({ callStartTime }),
      setDirection: (direction) => set({ direction }),
      setHeld: (held) => set({ held }),
      setMuted: (muted) => set({ muted }),
      setAudioInputDevice: (audioInputDevice) => set({ audioInputDevice }),
      setAudioOutputDevice: (audioOutputDevice) => set({ audioOutputDevice }),
      setTransferMode: (transferMode) => set({ transferMode }),
      setConsultation: (consultation) => set({ consultation }),
      setConferenceActive: (conferenceActive) => set({ conferenceActive }),
      setConsultIntent: (consultIntent) => set({ consultIntent }),
      updateConsultation: (patch) =>
        set((s) => (s.consultation ? { consultation: { ...s.consultation, ...patch } } : {})),
      resetCall: () => set({ ...IDLE_CALL }),
    }),
    {
      name: AUDIO_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ audioInputDevice: s.audioInputDevice, audioOutputDevice: s.audioOutputDevice }),
      // A damaged or foreign value must not put a non-text device id into the store.
      merge: (persisted, current) => {
        const saved = (persisted ?? {}) as Partial<Record<'audioInputDevice' | 'audioOutputDevice', unknown>>;
        return {
          ...current,
          ...(typeof saved.audioInputDevice === 'string' ? { audioInputDevice: saved.audioInputDevice } : {}),
          ...(typeof saved.audioOutputDevice === 'string'
            ? { audioOutputDevice: saved.audioOutputDevice }
            : {}),
        };
      },
    },
  ),
);

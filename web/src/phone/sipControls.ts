import type { CallState } from './engine/phoneStore';

/** The one handle on the softphone that components get; it always acts on the current user agent. */
export interface SipControls {
  connect(): Promise<void>;
  disconnect(): Promise<void>;
  isConnected: boolean;
  callState: CallState;
  isInCall: boolean;
  call(number: string): Promise<void>;
  answer(): Promise<void>;
  hangup(): Promise<void>;
  hold(): void;
  unhold(): void;
  toggleHold(): void;
  isHeld: boolean;
  mute(): void;
  unmute(): void;
  toggleMute(): void;
  isMuted: boolean;
  getMicTrack(): MediaStreamTrack | null;
  transfer(target: string): void;
  startAttendedTransfer(target: string): void;
  cancelAttendedTransfer(): void;
  completeAttendedTransfer(): void;
  swapCalls(): void;
  mergeIntoConference(): void;
  endConference(): void;
  sendDTMF(tone: string): void;
}

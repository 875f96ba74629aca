import type { CallState } from './phoneStore';

/**
 * The one handle on the softphone that screens get. Its operations always act on the phone of the moment
 * they run; its flags show the phone store as of the render that produced the handle.
 */
export interface SipControls {
  connect(): Promise<void>;
  disconnect(): Promise<void>;
  isConnected: boolean;
  callState: CallState;
  isInCall: boolean;
  call(number: string): Promise<void>;
  answer(): Promise<void>;
  hangup(): Promise<void>;
  hold(): Promise<void>;
  unhold(): Promise<void>;
  toggleHold(): Promise<void>;
  isHeld: boolean;
  mute(): void;
  unmute(): void;
  toggleMute(): void;
  isMuted: boolean;
  getMicTrack(): MediaStreamTrack | null;
  transfer(target: string): Promise<void>;
  startAttendedTransfer(target: string): Promise<void>;
  cancelAttendedTransfer(): Promise<void>;
  completeAttendedTransfer(): Promise<void>;
  swapCalls(): Promise<void>;
  mergeIntoConference(): Promise<void>;
  endConference(): Promise<void>;
  sendDTMF(tone: string): Promise<void>;
}

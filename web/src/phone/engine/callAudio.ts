/**
 * A call's audio on the page's side: the call audio element that plays the remote party (on the chosen
 * output), and the connection's audio senders and receivers the engine swaps tracks in. None of it knows
 * of SIP; the engine says which call is heard.
 */
import type { RTCSession } from 'jssip/lib/RTCSession';
import { appLog } from '../../core/log/appLog';
import { applySinkId, errorMessage } from './audio';
import { usePhoneStore } from './phoneStore';

export function hasLiveAudio(stream: MediaStream | null): boolean {
  return !!stream && stream.getAudioTracks().some((t) => t.readyState === 'live');
}

export function attachRemoteAudio(stream: MediaStream): void {
  const audio = remoteAudioElement();
  if (!audio) {
    appLog.error('sip_remote_audio_element_missing');
    return;
  }
  void applySinkId(audio, usePhoneStore.getState().audioOutputDevice);
  if (audio.srcObject === stream) {
    if (audio.paused) playAudio(audio);
    return;
  }
  audio.srcObject = stream;
  playAudio(audio);
}

/** The call's live audio on the call audio element, when `active` (the call heard now). */
export function ensureRemoteAudio(session: RTCSession, active: boolean): void {
  const audio = remoteAudioElement();
  if (!audio || !active) return;
  const current = audio.srcObject instanceof MediaStream ? audio.srcObject : null;
  if (current && !hasLiveAudio(current)) audio.srcObject = null;
  const pc = session.connection;
  if (!pc) return;
  const receiver = pc
    .getReceivers()
    .find((r) => r.track && r.track.kind === 'audio' && r.track.readyState === 'live');
  if (!receiver) return;
  if (current && hasLiveAudio(current) && current.getAudioTracks().includes(receiver.track)) {
    if (audio.paused) playAudio(audio);
    return;
  }
  attachRemoteAudio(new MediaStream([receiver.track]));
}

export function remoteAudioElement(): HTMLAudioElement | null {
  return document.getElementById('remoteAudio') as HTMLAudioElement | null;
}

export function playAudio(audio: HTMLMediaElement): void {
  try {
    const started = audio.play();
    if (started && typeof started.catch === 'function') {
      started.catch((e: unknown) => {
        // A newer source replacing this one aborts the earlier start; that is not a failure.
        if (e instanceof DOMException && e.name === 'AbortError') return;
        appLog.warn('sip_audio_play_failed', { message: errorMessage(e) });
      });
    }
  } catch (e) {
    appLog.warn('sip_audio_play_failed', { message: errorMessage(e) });
  }
}

export function liveAudioReceiver(pc: RTCPeerConnection): RTCRtpReceiver | undefined {
  return pc.getReceivers().find((r) => r.track?.kind === 'audio' && r.track.readyState === 'live');
}

export function audioSender(pc: RTCPeerConnection): RTCRtpSender | undefined {
  return pc.getSenders().find((s) => s.track?.kind === 'audio');
}

/** The audio sender of a call whose connection is still open; a closed one cannot take a track back. */
export function openAudioSender(session: RTCSession | null): RTCRtpSender | undefined {
  const pc = session?.connection;
  if (!pc || pc.signalingState === 'closed') return undefined;
  return audioSender(pc);
}

export function audioSenderTrack(session: RTCSession): MediaStreamTrack | null {
  const pc = session.connection;
  if (!pc) return null;
  return pc.getSenders().find((s) => s.track?.kind === 'audio')?.track ?? null;
}

export function stopSentTracks(session: RTCSession): void {
  try {
    session.connection?.getSenders().forEach((s) => s.track?.stop());
  } catch {
    // A closed connection has nothing left to stop.
  }
}

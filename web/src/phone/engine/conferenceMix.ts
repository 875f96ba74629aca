/**
 * The three-way conference's mix, made on the page: each party is sent the user's microphone and the other
 * party, and the user hears both through the mixing context instead of the call audio element. Undone as a
 * whole: every call still up gets its own microphone track back, and the context closes.
 */
import type { RTCSession } from 'jssip/lib/RTCSession';
import { appLog } from '../../core/log/appLog';
import { errorMessage } from './audio';
import { usePhoneStore } from './phoneStore';
import { openAudioSender, remoteAudioElement } from './callAudio';

type AudioContextCtor = typeof AudioContext;

/** What of the engine the mix needs: its calls, and where it keeps the graph (the microphone's follower reads it too). */
export interface ConferenceCalls {
  primarySession: RTCSession | null;
  consultSession: RTCSession | null;
  confContext: AudioContext | null;
  confMicSource: MediaStreamAudioSourceNode | null;
  confMicGain: GainNode | null;
  confASource: MediaStreamAudioSourceNode | null;
  confBSource: MediaStreamAudioSourceNode | null;
  confDestA: MediaStreamAudioDestinationNode | null;
  confDestB: MediaStreamAudioDestinationNode | null;
  confOriginalPrimaryTrack: MediaStreamTrack | null;
  confOriginalConsultTrack: MediaStreamTrack | null;
}

/**
 * Builds the mix of the microphone and the two calls' received tracks into their senders; the caller tears
 * it down on a failure.
 */
export async function mixConference(
  calls: ConferenceCalls,
  micTrack: MediaStreamTrack,
  receivedA: MediaStreamTrack,
  receivedB: MediaStreamTrack,
  senderA: RTCRtpSender,
  senderB: RTCRtpSender,
): Promise<void> {
  const Ctor = (globalThis as { AudioContext?: AudioContextCtor }).AudioContext;
  if (!Ctor) throw new Error('Web Audio unavailable');
  const context = new Ctor();
  calls.confContext = context;
  const output = usePhoneStore.getState().audioOutputDevice;
  const sinkable = context as AudioContext & { setSinkId?: (id: string) => Promise<void> };
  if (output && output !== 'default' && typeof sinkable.setSinkId === 'function') {
    sinkable.setSinkId(output).catch((e: unknown) => {
      appLog.warn('sip_conf_set_sink_failed', { message: errorMessage(e) });
    });
  }
  calls.confMicSource = context.createMediaStreamSource(new MediaStream([micTrack]));
  calls.confASource = context.createMediaStreamSource(new MediaStream([receivedA]));
  calls.confBSource = context.createMediaStreamSource(new MediaStream([receivedB]));
  calls.confMicGain = context.createGain();
  calls.confMicGain.gain.value = usePhoneStore.getState().muted ? 0 : 1;
  calls.confMicSource.connect(calls.confMicGain);
  calls.confDestA = context.createMediaStreamDestination();
  calls.confDestB = context.createMediaStreamDestination();
  calls.confMicGain.connect(calls.confDestA);
  calls.confMicGain.connect(calls.confDestB);
  calls.confASource.connect(calls.confDestB);
  calls.confBSource.connect(calls.confDestA);
  const mixedA = calls.confDestA.stream.getAudioTracks()[0];
  const mixedB = calls.confDestB.stream.getAudioTracks()[0];
  if (!mixedA || !mixedB) throw new Error('Mixed destination produced no audio track');
  await senderA.replaceTrack(mixedA);
  await senderB.replaceTrack(mixedB);
  calls.confASource.connect(context.destination);
  calls.confBSource.connect(context.destination);
  const audio = remoteAudioElement();
  if (audio) audio.muted = true;
  // A context started without a user gesture may wait suspended; the mix must play at once.
  void Promise.resolve(context.resume?.()).catch(() => undefined);
}

export async function unmixConference(calls: ConferenceCalls): Promise<void> {
  const context = calls.confContext;
  if (!context) return;
  const primaryTrack = calls.confOriginalPrimaryTrack;
  const consultTrack = calls.confOriginalConsultTrack;
  // Read now: the clean-up that started this forgets the sessions right after.
  const primarySender = openAudioSender(calls.primarySession);
  const consultSender = openAudioSender(calls.consultSession);
  const nodes = [calls.confMicSource, calls.confMicGain, calls.confASource, calls.confBSource];
  calls.confContext = null;
  calls.confMicSource = null;
  calls.confMicGain = null;
  calls.confASource = null;
  calls.confBSource = null;
  calls.confDestA = null;
  calls.confDestB = null;
  calls.confOriginalPrimaryTrack = null;
  calls.confOriginalConsultTrack = null;
  const audio = remoteAudioElement();
  if (audio) audio.muted = false;
  if (primarySender && primaryTrack) {
    try {
      await primarySender.replaceTrack(primaryTrack);
    } catch (e) {
      appLog.warn('sip_conf_restore_primary_track_failed', { message: errorMessage(e) });
    }
  }
  if (consultSender && consultTrack) {
    try {
      await consultSender.replaceTrack(consultTrack);
    } catch (e) {
      appLog.warn('sip_conf_restore_consult_track_failed', { message: errorMessage(e) });
    }
  }
  for (const node of nodes) {
    try {
      node?.disconnect();
    } catch {
      // Never connected.
    }
  }
  await context.close().catch(() => undefined);
}

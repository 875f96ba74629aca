import { appLog } from '../../core/log/appLog';
import { DEFAULT_AUDIO_DEVICE, usePhoneStore } from './phoneStore';

export { DEFAULT_AUDIO_DEVICE };
export const RINGTONE_URL = '/sounds/ringtone.mp3';
export const AUTO_ANSWER_MIC_TIMEOUT_MS = 5000;
export const OUTGOING_MIC_TIMEOUT_MS = 60000;

type SinkElement = HTMLMediaElement & { setSinkId?: (id: string) => Promise<void> };

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Routes one element's output; an engine without output selection leaves the element alone. */
export async function applySinkId(
  element: HTMLMediaElement | null | undefined,
  deviceId: string,
): Promise<void> {
  const target = element as SinkElement | null | undefined;
  if (!target || typeof target.setSinkId !== 'function') return;
  const id = !deviceId || deviceId === DEFAULT_AUDIO_DEVICE ? '' : deviceId;
  try {
    await target.setSinkId(id);
  } catch (e) {
    appLog.warn('audio_set_sink_failed', { device_id: deviceId, message: errorMessage(e) });
  }
}

/** The call audio and the ringtone of the document, both to one output. */
export function routeCallAudioOutput(deviceId: string): void {
  for (const id of ['remoteAudio', 'ringtone']) {
    void applySinkId(document.getElementById(id) as HTMLMediaElement | null, deviceId);
  }
}

/**
 * The microphone chosen by hand that the last pruning turned back into "default", remembered (for this run
 * of the app) so that it is chosen again once it is plugged in again; a choice made since forgets it.
 */
let prunedInput: string | null = null;
let pruning = false;
usePhoneStore.subscribe((now, before) => {
  if (!pruning && now.audioInputDevice !== before.audioInputDevice) prunedInput = null;
});

/** Whether a microphone chosen by hand is waiting to come back. */
export function hasPrunedInputDevice(): boolean {
  return prunedInput !== null;
}

function setDeviceHere(field: 'audioInputDevice' | 'audioOutputDevice', id: string): void {
  pruning = true;
  try {
    usePhoneStore.setState({ [field]: id });
  } finally {
    pruning = false;
  }
}

/**
 * Falls back to the system's device when a chosen one is gone, and takes a pruned microphone back when it
 * is there again. A list without any id (no permission yet) says nothing about what exists, so it changes
 * nothing.
 */
export async function pruneStaleAudioDevices(): Promise<void> {
  let devices: MediaDeviceInfo[];
  try {
    devices = await navigator.mediaDevices.enumerateDevices();
  } catch (e) {
    appLog.warn('audio_enumerate_failed', { message: errorMessage(e) });
    return;
  }
  const checks: Array<[MediaDeviceKind, 'audioInputDevice' | 'audioOutputDevice']> = [
    ['audioinput', 'audioInputDevice'],
    ['audiooutput', 'audioOutputDevice'],
  ];
  for (const [kind, field] of checks) {
    const chosen = usePhoneStore.getState()[field];
    const ofKind = devices.filter((d) => d.kind === kind);
    if (!ofKind.some((d) => d.deviceId !== '')) continue;
    if (!chosen || chosen === DEFAULT_AUDIO_DEVICE) {
      const back = field === 'audioInputDevice' ? prunedInput : null;
      if (back && ofKind.some((d) => d.deviceId === back)) {
        appLog.info('audio_restored_device', { kind, device_id: back });
        prunedInput = null;
        setDeviceHere(field, back);
      }
      continue;
    }
    if (ofKind.some((d) => d.deviceId === chosen)) continue;
    appLog.info('audio_pruned_stale_device', { kind, device_id: chosen });
    setDeviceHere(field, DEFAULT_AUDIO_DEVICE);
    if (field === 'audioInputDevice') prunedInput = chosen;
  }
}

export function micConstraints(deviceId: string): MediaStreamConstraints {
  if (!deviceId || deviceId === DEFAULT_AUDIO_DEVICE) return { audio: true, video: false };
  return { audio: { deviceId: { exact: deviceId } }, video: false };
}

export function stopStream(stream: MediaStream | null | undefined): void {
  stream?.getTracks().forEach((t) => t.stop());
}

/**
 * Capture with a time limit. A capture that answers after the caller gave up is released at once, so the
 * microphone is never left open by nobody.
 */
export function openMicrophone(constraints: MediaStreamConstraints, timeoutMs: number): Promise<MediaStream> {
  const media = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  if (!media || typeof media.getUserMedia !== 'function') {
    return Promise.reject(new Error('getUserMedia unavailable'));
  }
  return new Promise<MediaStream>((resolve, reject) => {
    let settled = false;
    const timer = setTimeout(() => {
      settled = true;
      reject(new Error(`microphone did not open within ${timeoutMs} ms`));
    }, timeoutMs);
    media.getUserMedia(constraints).then(
      (stream) => {
        if (settled) {
          stopStream(stream);
          return;
        }
        settled = true;
        clearTimeout(timer);
        resolve(stream);
      },
      (error: unknown) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

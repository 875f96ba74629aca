import { appLog } from '../core/log/appLog';
import { usePhoneStore } from './phoneStore';

export const RINGTONE_URL = '/sounds/ringtone.mp3';

type SinkElement = HTMLMediaElement & { setSinkId?: (id: string) => Promise<void> };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Routes one element's output; an engine without output selection leaves the element alone. */
export async function applySinkId(element: HTMLMediaElement | null, deviceId: string): Promise<void> {
  const target = element as SinkElement | null;
  if (!target || typeof target.setSinkId !== 'function') return;
  const id = !deviceId || deviceId === 'default' ? '' : deviceId;
  try {
    await target.setSinkId(id);
  } catch (e) {
    appLog.warn('audio_set_sink_failed', { device_id: deviceId, message: messageOf(e) });
  }
}

/** The call audio and the ringtone of the document, both to one output. */
export function routeCallAudioOutput(deviceId: string): void {
  for (const id of ['remoteAudio', 'ringtone']) {
    void applySinkId(document.getElementById(id) as HTMLMediaElement | null, deviceId);
  }
}

export function micConstraints(deviceId: string): MediaStreamConstraints {
  if (!deviceId || deviceId === 'default') return { audio: true, video: false };
  return { audio: { deviceId: { exact: deviceId } }, video: false };
}

/**
 * Falls back to the system's device when a chosen one is gone. A list without any id (no permission yet)
 * says nothing about what exists, so it changes nothing.
 */
export async function pruneStaleAudioDevices(): Promise<void> {
  let devices: MediaDeviceInfo[];
  try {
    devices = await navigator.mediaDevices.enumerateDevices();
  } catch (e) {
    appLog.warn('audio_enumerate_failed', { message: messageOf(e) });
    return;
  }
  const store = usePhoneStore.getState();
  const checks: Array<[MediaDeviceKind, string, (id: string) => void]> = [
    ['audioinput', store.audioInputDevice, store.setAudioInputDevice],
    ['audiooutput', store.audioOutputDevice, store.setAudioOutputDevice],
  ];
  for (const [kind, chosen, set] of checks) {
    if (!chosen || chosen === 'default') continue;
    const ofKind = devices.filter((d) => d.kind === kind);
    if (!ofKind.some((d) => d.deviceId !== '')) continue;
    if (ofKind.some((d) => d.deviceId === chosen)) continue;
    appLog.info('audio_pruned_stale_device', { kind, device_id: chosen });
    set('default');
  }
}

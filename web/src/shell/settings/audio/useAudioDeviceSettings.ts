import { useCallback, useEffect, useRef, useState } from 'react';
import { applySinkId, pruneStaleAudioDevices, RINGTONE_URL } from '../../../phone/engine/audio';
import { usePhoneStore } from '../../../phone/engine/phoneStore';

export interface AudioDeviceEntry {
  deviceId: string;
  label: string;
  kind: 'audioinput' | 'audiooutput';
}

export const TEST_SOUND_VOLUME = 0.5;
export const TEST_SOUND_MS = 2000;

/** The platform's devices of one kind; before the permission their labels are empty, so they get numbers. */
function entriesOf(devices: MediaDeviceInfo[], kind: AudioDeviceEntry['kind'], fallback: string) {
  return devices
    .filter((d) => d.kind === kind)
    .map((d, i) => ({ deviceId: d.deviceId, label: d.label || `${fallback} ${i + 1}`, kind }));
}

/** The settings side of the phone's microphone and speaker choices. */
export function useAudioDeviceSettings() {
  const [inputDevices, setInputDevices] = useState<AudioDeviceEntry[]>([]);
  const [outputDevices, setOutputDevices] = useState<AudioDeviceEntry[]>([]);
  const [hasPermission, setHasPermission] = useState<boolean | null>(null);
  const selectedInputDevice = usePhoneStore((s) => s.audioInputDevice);
  const selectedOutputDevice = usePhoneStore((s) => s.audioOutputDevice);
  const mounted = useRef(true);

  const listDevices = useCallback(async () => {
    let devices: MediaDeviceInfo[];
    try {
      devices = await navigator.mediaDevices.enumerateDevices();
    } catch {
      return;
    }
    if (!mounted.current) return;
    setInputDevices(entriesOf(devices, 'audioinput', 'Microphone'));
    setOutputDevices(entriesOf(devices, 'audiooutput', 'Speaker'));
    await pruneStaleAudioDevices();
  }, []);

  useEffect(() => {
    mounted.current = true;
    const query = navigator.permissions?.query;
    if (typeof query === 'function') {
      query
        .call(navigator.permissions, { name: 'microphone' as PermissionName })
        .then((status) => {
          if (!mounted.current) return;
          if (status.state === 'granted') {
            setHasPermission(true);
            void listDevices();
          } else if (status.state === 'denied') {
            setHasPermission(false);
          }
        })
        .catch(() => void listDevices());
    }
    const media = navigator.mediaDevices;
    const onChange = () => void listDevices();
    media?.addEventListener?.('devicechange', onChange);
    return () => {
      mounted.current = false;
      media?.removeEventListener?.('devicechange', onChange);
    };
  }, [listDevices]);

  const requestPermission = useCallback(async () => {
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      for (const track of stream.getTracks()) track.stop();
    } catch {
      if (mounted.current) setHasPermission(false);
      return;
    }
    if (!mounted.current) return;
    setHasPermission(true);
    await listDevices();
  }, [listDevices]);

  const setAudioOutput = useCallback((element: HTMLMediaElement | null, deviceId?: string) => {
    return applySinkId(element, deviceId ?? usePhoneStore.getState().audioOutputDevice);
  }, []);

  const testAudioOutput = useCallback(async () => {
    try {
      const audio = new Audio(RINGTONE_URL);
      await applySinkId(audio, usePhoneStore.getState().audioOutputDevice);
      audio.volume = TEST_SOUND_VOLUME;
      await audio.play();
      setTimeout(() => {
        audio.pause();
        audio.currentTime = 0;
      }, TEST_SOUND_MS);
    } catch {
      // A test sound that cannot play has nothing to tell the user.
    }
  }, []);

  return {
    inputDevices,
    outputDevices,
    selectedInputDevice,
    selectedOutputDevice,
    selectInputDevice: usePhoneStore.getState().setAudioInputDevice,
    selectOutputDevice: usePhoneStore.getState().setAudioOutputDevice,
    setAudioOutput,
    testAudioOutput,
    hasPermission,
    requestPermission,
  };
}

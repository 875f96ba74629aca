import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import {
  applySinkId,
  hasPrunedInputDevice,
  micConstraints,
  openMicrophone,
  pruneStaleAudioDevices,
} from './audio';
import { usePhoneStore } from './phoneStore';

function fakeStream() {
  const track = { stop: vi.fn(), kind: 'audio' };
  return { stream: { getTracks: () => [track] } as unknown as MediaStream, track };
}

function setMediaDevices(value: Partial<MediaDevices> | undefined) {
  Object.defineProperty(navigator, 'mediaDevices', { value, configurable: true });
}

afterEach(() => {
  vi.useRealTimers();
  setMediaDevices(undefined);
});

describe('micConstraints', () => {
  it.each([
    ['', { audio: true, video: false }],
    ['default', { audio: true, video: false }],
    ['mic-7', { audio: { deviceId: { exact: 'mic-7' } }, video: false }],
  ])('of %j', (id, expected) => {
    expect(micConstraints(id)).toEqual(expected);
  });
});

describe('openMicrophone', () => {
  it('fails without capture at all', async () => {
    setMediaDevices(undefined);
    await expect(openMicrophone({ audio: true }, 5000)).rejects.toThrow('getUserMedia unavailable');
  });

  it('gives up at the limit and stops a stream that arrives later', async () => {
    vi.useFakeTimers();
    const { stream, track } = fakeStream();
    setMediaDevices({
      getUserMedia: () => new Promise<MediaStream>((resolve) => setTimeout(() => resolve(stream), 6000)),
    });
    const opened = openMicrophone({ audio: true }, 5000);
    const failure = expect(opened).rejects.toThrow('microphone did not open within 5000 ms');
    await vi.advanceTimersByTimeAsync(5000);
    await failure;
    expect(track.stop).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(track.stop).toHaveBeenCalled();
  });

  it('resolves with the stream in time and passes a capture error on unchanged', async () => {
    const { stream } = fakeStream();
    setMediaDevices({ getUserMedia: () => Promise.resolve(stream) });
    await expect(openMicrophone({ audio: true }, 5000)).resolves.toBe(stream);
    const denied = new DOMException('Permission denied', 'NotAllowedError');
    setMediaDevices({ getUserMedia: () => Promise.reject(denied) });
    await expect(openMicrophone({ audio: true }, 5000)).rejects.toBe(denied);
  });
});

describe('applySinkId', () => {
  it('routes "default" and empty to the default sink and logs a refusal', async () => {
    const setSinkId = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('NotFound'));
    const warn = vi.spyOn(appLog, 'warn').mockImplementation(() => undefined);
    const el = { setSinkId } as unknown as HTMLMediaElement;
    await applySinkId(el, 'default');
    expect(setSinkId).toHaveBeenLastCalledWith('');
    await applySinkId(el, 'spk-3');
    expect(setSinkId).toHaveBeenLastCalledWith('spk-3');
    expect(warn).toHaveBeenCalledWith('audio_set_sink_failed', { device_id: 'spk-3', message: 'NotFound' });
    await expect(applySinkId(null, 'x')).resolves.toBeUndefined();
    await expect(applySinkId({} as HTMLMediaElement, 'x')).resolves.toBeUndefined();
  });
});

describe('pruneStaleAudioDevices', () => {
  beforeEach(() => usePhoneStore.setState({ audioInputDevice: 'mic-1', audioOutputDevice: 'spk-gone' }));

  const device = (kind: MediaDeviceKind, deviceId: string) => ({ kind, deviceId }) as MediaDeviceInfo;

  it('turns an unplugged device back into "default" and keeps one that is still there', async () => {
    const info = vi.spyOn(appLog, 'info').mockImplementation(() => undefined);
    setMediaDevices({
      enumerateDevices: () =>
        Promise.resolve([device('audioinput', 'mic-1'), device('audiooutput', 'spk-1')]),
    });
    await pruneStaleAudioDevices();
    expect(usePhoneStore.getState()).toMatchObject({
      audioInputDevice: 'mic-1',
      audioOutputDevice: 'default',
    });
    expect(info).toHaveBeenCalledWith('audio_pruned_stale_device', {
      kind: 'audiooutput',
      device_id: 'spk-gone',
    });
  });

  it('leaves the choice alone while the list is anonymised, and logs a listing failure', async () => {
    const warn = vi.spyOn(appLog, 'warn').mockImplementation(() => undefined);
    setMediaDevices({
      enumerateDevices: () => Promise.resolve([device('audioinput', ''), device('audiooutput', '')]),
    });
    await pruneStaleAudioDevices();
    expect(usePhoneStore.getState().audioOutputDevice).toBe('spk-gone');
    setMediaDevices({ enumerateDevices: () => Promise.reject(new Error('boom')) });
    await pruneStaleAudioDevices();
    expect(warn).toHaveBeenCalledWith('audio_enumerate_failed', { message: 'boom' });
  });

  // The headset is unplugged (pruned to "default"), then, before the next call, this happens; then it is
  // plugged in again: is it the chosen microphone again?
  it.each([
    ['nothing: the hand-made choice comes back', () => undefined, 'mic-1'],
    [
      'the user picks another microphone',
      () => usePhoneStore.getState().setAudioInputDevice('mic-2'),
      'mic-2',
    ],
  ])('a pruned microphone plugged in again, after %s', async (_name, meanwhile, expected) => {
    const info = vi.spyOn(appLog, 'info').mockImplementation(() => undefined);
    const listed = [device('audioinput', 'mic-2'), device('audiooutput', 'spk-1')];
    setMediaDevices({ enumerateDevices: () => Promise.resolve([...listed]) });
    await pruneStaleAudioDevices();
    expect(usePhoneStore.getState().audioInputDevice).toBe('default');
    expect(hasPrunedInputDevice()).toBe(true);
    meanwhile();
    listed.push(device('audioinput', 'mic-1'));
    await pruneStaleAudioDevices();
    expect(usePhoneStore.getState().audioInputDevice).toBe(expected);
    expect(hasPrunedInputDevice()).toBe(false);
    const restored = info.mock.calls.filter(([event]) => event === 'audio_restored_device');
    expect(restored).toEqual(
      expected === 'mic-1' ? [['audio_restored_device', { kind: 'audioinput', device_id: 'mic-1' }]] : [],
    );
  });
});

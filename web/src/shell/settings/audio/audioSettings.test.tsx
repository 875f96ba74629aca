import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useMicGuardStore } from '../../../phone/call-ui/micGuard';
import { usePhoneStore } from '../../../phone/engine/phoneStore';
import { installHostStub } from '../../../test/hostStub';
import { AudioDeviceFields } from './AudioDeviceFields';
import { MicLevelMeter } from './MicLevelMeter';
import { useAudioDeviceSettings } from './useAudioDeviceSettings';

type Device = Pick<MediaDeviceInfo, 'deviceId' | 'label' | 'kind'>;

/** A stand-in for the platform's media devices, with a steady signal on every microphone. */
class FakeMedia extends EventTarget {
  devices: Device[] = [];
  permission: PermissionState | 'fails' | 'none' = 'prompt';
  refuse = false;
  rms = 0;
  opened: Array<{ constraints: MediaStreamConstraints; stopped: number; tracks: number }> = [];
  contexts: Array<{ closed: boolean }> = [];
  /** Holds getUserMedia until released, to test a stream that arrives late. */
  hold: (() => void) | null = null;
  holding = false;

  install() {
    return installMedia(this);
  }
}

function installMedia(media: FakeMedia) {
  vi.stubGlobal('navigator', {
    ...navigator,
    mediaDevices: {
      enumerateDevices: async () => media.devices.map((d) => ({ ...d, groupId: '', toJSON: () => d })),
      getUserMedia: async (constraints: MediaStreamConstraints) => {
        if (media.refuse) throw new DOMException('Permission denied', 'NotAllowedError');
        if (media.holding) await new Promise<void>((r) => (media.hold = r));
        const record = { constraints, stopped: 0, tracks: 1 };
        media.opened.push(record);
        return { getTracks: () => [{ stop: () => (record.stopped += 1) }] };
      },
      addEventListener: (t: string, l: EventListener) => media.addEventListener(t, l),
      removeEventListener: (t: string, l: EventListener) => media.removeEventListener(t, l),
    },
    permissions:
      media.permission === 'none'
        ? undefined
        : {
            query: async () => {
              if (media.permission === 'fails') throw new TypeError('microphone is not a permission name');
              return { state: media.permission };
            },
          },
  });
  class FakeContext {
    record = { closed: false };
    constructor() {
      media.contexts.push(this.record);
    }
    resume = async () => undefined;
    close = async () => {
      this.record.closed = true;
    };
    createMediaStreamSource = () => ({ connect: () => undefined });
    createAnalyser = () => ({
      fftSize: 0,
      smoothingTimeConstant: 0,
      getFloatTimeDomainData: (out: Float32Array) => {
        // A square wave of amplitude rms has exactly that root mean square.
        for (let i = 0; i < out.length; i++) out[i] = i % 2 ? media.rms : -media.rms;
      },
    });
  }
  vi.stubGlobal('AudioContext', FakeContext);
  let frames: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal('cancelAnimationFrame', () => undefined);
  return {
    frame: () =>
      act(() => {
        const run = frames;
        frames = [];
        for (const cb of run) cb(0);
      }),
  };
}

const flush = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

let host: ReturnType<typeof installHostStub>;
let media: FakeMedia;
let frames: { frame: () => void };

beforeEach(() => {
  localStorage.clear();
  host = installHostStub();
  media = new FakeMedia();
  usePhoneStore.setState({ audioInputDevice: 'default', audioOutputDevice: 'default' });
  useMicGuardStore.setState({ problem: null, name: '' });
});
afterEach(() => vi.unstubAllGlobals());

describe('useAudioDeviceSettings', () => {
  it('numbers unnamed devices, and lists again when a device goes, dropping a stored choice that left', async () => {
    media.permission = 'granted';
    media.devices = [
      { deviceId: 'mic-a', label: '', kind: 'audioinput' },
      { deviceId: 'cam', label: '', kind: 'videoinput' },
      { deviceId: 'mic-b', label: '', kind: 'audioinput' },
      { deviceId: 'spk-a', label: '', kind: 'audiooutput' },
    ];
    frames = media.install();
    usePhoneStore.setState({ audioInputDevice: 'mic-b' });
    const { result } = renderHook(() => useAudioDeviceSettings());
    await flush();
    expect(result.current.hasPermission).toBe(true);
    expect(result.current.inputDevices.map((d) => d.label)).toEqual(['Microphone 1', 'Microphone 2']);
    expect(result.current.outputDevices.map((d) => d.label)).toEqual(['Speaker 1']);

    media.devices = [
      { deviceId: 'mic-a', label: 'Headset', kind: 'audioinput' },
      { deviceId: 'spk-a', label: 'Alto-falantes', kind: 'audiooutput' },
    ];
    media.dispatchEvent(new Event('devicechange'));
    await flush();
    expect(result.current.inputDevices).toEqual([
      { deviceId: 'mic-a', label: 'Headset', kind: 'audioinput' },
    ]);
    expect(usePhoneStore.getState().audioInputDevice).toBe('default');
  });

  it('reads the permission, asks for it by opening the microphone once, and keeps the button when refused', async () => {
    const cases: Array<[FakeMedia['permission'], boolean | null]> = [
      ['granted', true],
      ['denied', false],
      ['prompt', null],
      ['fails', null],
      ['none', null],
    ];
    for (const [permission, expected] of cases) {
      media = new FakeMedia();
      media.permission = permission;
      media.install();
      const { result, unmount } = renderHook(() => useAudioDeviceSettings());
      await flush();
      expect(result.current.hasPermission, permission).toBe(expected);
      unmount();
    }

    media = new FakeMedia();
    media.refuse = true;
    media.install();
    render(<AudioDeviceFields />);
    await flush();
    fireEvent.click(screen.getByText('Permitir acesso ao microfone'));
    await flush();
    expect(screen.getByText('Permitir acesso ao microfone')).toBeInTheDocument();

    media.refuse = false;
    media.devices = [{ deviceId: 'mic-a', label: 'Headset', kind: 'audioinput' }];
    fireEvent.click(screen.getByText('Permitir acesso ao microfone'));
    await flush();
    expect(media.opened[0]).toMatchObject({ constraints: { audio: true }, stopped: 1 });
    expect(screen.getByLabelText('Microfone')).toHaveDisplayValue('Headset');
    expect(screen.getByText('Testar áudio')).toBeInTheDocument();
  });

  it('plays the ringtone at half volume on the chosen speaker for two seconds', async () => {
    media.install();
    const played: Array<{ src: string; volume: number; sink: string; paused: boolean; currentTime: number }> =
      [];
    class FakeAudio {
      volume = 1;
      currentTime = 0;
      sink = '';
      paused = true;
      constructor(public src: string) {}
      setSinkId = async (id: string) => {
        this.sink = id;
      };
      play = async () => {
        this.paused = false;
        this.currentTime = 1.2;
        played.push(this);
      };
      pause = () => {
        this.paused = true;
      };
    }
    vi.stubGlobal('Audio', FakeAudio);
    usePhoneStore.setState({ audioOutputDevice: 'spk-usb' });
    const { result } = renderHook(() => useAudioDeviceSettings());
    vi.useFakeTimers();
    await act(() => result.current.testAudioOutput());
    expect(played[0]).toMatchObject({
      src: '/sounds/ringtone.mp3',
      volume: 0.5,
      sink: 'spk-usb',
      paused: false,
    });
    vi.advanceTimersByTime(1999);
    expect(played[0].paused).toBe(false);
    vi.advanceTimersByTime(1);
    expect(played[0]).toMatchObject({ paused: true, currentTime: 0 });
    vi.useRealTimers();
  });
});

describe('MicLevelMeter', () => {
  it('turns the signal into a level and a colour', async () => {
    frames = media.install();
    const { container } = render(<MicLevelMeter deviceId="default" active />);
    await flush();
    const fill = () => container.querySelector('[data-meter]') as HTMLElement;
    const cases: Array<[number, string, string]> = [
      [0, '0%', 'green'],
      [0.25, '55%', 'green'],
      [0.3, '66%', 'amber'],
      [0.4, '88%', 'red'],
      [0.5, '100%', 'red'],
      [0.9, '100%', 'red'],
    ];
    for (const [rms, width, colour] of cases) {
      media.rms = rms;
      frames.frame();
      expect([fill().style.width, fill().dataset.meter], String(rms)).toEqual([width, colour]);
    }
    expect(screen.getByText('Nível do microfone')).toBeInTheDocument();
    expect(screen.getByText('Fale para testar')).toBeInTheDocument();
  });

  it('restarts on another microphone and lets go of the old one', async () => {
    frames = media.install();
    media.rms = 0.3;
    const { container, rerender, unmount } = render(<MicLevelMeter deviceId="mic-a" active />);
    await flush();
    frames.frame();
    rerender(<MicLevelMeter deviceId="mic-b" active />);
    // No reading of the new device yet: the old one's level is not carried over.
    expect((container.querySelector('[data-meter]') as HTMLElement).style.width).toBe('0%');
    await flush();
    expect(media.opened.map((o) => o.constraints)).toEqual([
      { audio: { deviceId: { exact: 'mic-a' } }, video: false },
      { audio: { deviceId: { exact: 'mic-b' } }, video: false },
    ]);
    expect(media.opened[0].stopped).toBe(1);
    expect(media.contexts.map((c) => c.closed)).toEqual([true, false]);

    rerender(<MicLevelMeter deviceId="mic-b" active={false} />);
    expect(media.opened[1].stopped).toBe(1);
    expect(media.contexts[1].closed).toBe(true);
    unmount();
  });

  it('stops a stream that arrives after the meter went away, and logs a capture that fails', async () => {
    frames = media.install();
    media.holding = true;
    const { unmount } = render(<MicLevelMeter deviceId="mic-a" active />);
    await flush();
    unmount();
    media.hold?.();
    await flush();
    expect(media.opened[0].stopped).toBe(1);
    expect(media.contexts).toHaveLength(0);

    media.holding = false;
    media.refuse = true;
    const { container } = render(<MicLevelMeter deviceId="mic-x" active />);
    await flush();
    expect(host.find('mic_level_capture_failed')[0]).toEqual({
      level: 4,
      message: 'mic_level_capture_failed {"device_id":"mic-x","message":"Permission denied"}',
    });
    expect((container.querySelector('[data-meter]') as HTMLElement).style.width).toBe('0%');
  });

  it('shows the system microphone warning under the meter', async () => {
    media.install();
    act(() => useMicGuardStore.setState({ problem: 'muted', name: 'Headset USB' }));
    render(<MicLevelMeter deviceId="default" active={false} />);
    expect(screen.getByRole('alert')).toHaveTextContent('Microfone mudo no Windows');
    expect(screen.getByRole('alert')).toHaveTextContent('O microfone Headset USB está mudo');
  });
});

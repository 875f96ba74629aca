import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserTransport } from '../../core/host/browserTransport';
import { setHostTransport } from '../../core/host/index';
import { usePhoneStore } from '../engine/phoneStore';
import {
  applyMicState,
  micProblemOf,
  micWarningKey,
  openSoundSettings,
  pollMicSystemState,
  selectedMicLabel,
  unmuteSystemMic,
  useMicGuardStore,
  useMicWarning,
  type MicSystemState,
} from './micGuard';
import { useMicSystemPolling } from './useMicSystemPolling';

const fine: MicSystemState = { found: true, name: 'Headset USB', muted: false, volume: 0.8 };
const muted: MicSystemState = { ...fine, muted: true };
const silent: MicSystemState = { ...fine, volume: 0.01 };

type MicDeviceInfoLike = Pick<MediaDeviceInfo, 'kind' | 'deviceId' | 'label'>;

/** A host whose answers to the microphone commands are scripted, with a way to hold one back. */
function scriptedHost() {
  const transport = new BrowserTransport('main');
  setHostTransport(transport);
  const host = {
    transport,
    state: fine as MicSystemState | Error,
    unmute: fine as MicSystemState | Error,
    /** Lines written through the log plug-in, as "event {context}". */
    logLines: () =>
      transport.calls.filter((c) => c.name === 'plugin:log|log').map((c) => String(c.args.message)),
    stateCalls: () => transport.calls.filter((c) => c.name === 'mic_system_state'),
  };
  const answer = (value: MicSystemState | Error) => {
    if (value instanceof Error) throw value;
    return value;
  };
  transport.handle('mic_system_state', () => answer(host.state));
  transport.handle('mic_system_unmute', () => answer(host.unmute));
  return host;
}

/** Lets promise chains of the host calls settle without moving the clock. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

function fakeMediaDevices(devices: Array<Partial<MediaDeviceInfo>> | Error) {
  const target = new EventTarget() as MediaDevices;
  Object.assign(target, {
    enumerateDevices: () => (devices instanceof Error ? Promise.reject(devices) : Promise.resolve(devices)),
  });
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: target });
  return target;
}

beforeEach(() => {
  useMicGuardStore.setState({ name: '', problem: null, turningOn: false });
  usePhoneStore.setState({ audioInputDevice: 'default' });
});

afterEach(() => {
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, 'mediaDevices');
});

describe('micProblemOf', () => {
  it.each<[string, Partial<MicSystemState>, string | null]>([
    ['device not found, whatever it says', { found: false, muted: true, volume: 0 }, null],
    ['muted wins over a zero volume', { muted: true, volume: 0 }, 'muted'],
    ['volume at the threshold is fine', { volume: 0.02 }, null],
    ['volume just under the threshold', { volume: 0.019 }, 'volume_zero'],
    ['unknown volume counts as zero', { volume: null }, 'volume_zero'],
    ['healthy device', {}, null],
  ])('%s', (_, change, expected) => {
    expect(micProblemOf({ ...fine, ...change })).toBe(expected);
  });

  it('takes a missing answer for a device not found', () => {
    expect(micProblemOf(null)).toBeNull();
  });
});

describe('applyMicState', () => {
  it('logs only when the problem changes, with the volume in percent', () => {
    const host = scriptedHost();
    applyMicState(silent);
    applyMicState(silent);
    applyMicState({ ...silent, volume: 0 });
    applyMicState(fine);
    expect(host.logLines()).toEqual([
      'mic_system_state {"problem":"volume_zero","name":"Headset USB","volume":1}',
      'mic_system_state {"problem":null,"name":"Headset USB","volume":80}',
    ]);
    expect(useMicGuardStore.getState()).toMatchObject({ problem: null, name: 'Headset USB' });
  });
});

describe('selectedMicLabel', () => {
  it.each<[string, string, Array<Partial<MicDeviceInfoLike>> | Error, string | undefined]>([
    ['the default device', 'default', [{ kind: 'audioinput', deviceId: 'default', label: 'X' }], undefined],
    ['no device chosen', '', [], undefined],
    [
      'a chosen input device',
      'mic-2',
      [
        { kind: 'audiooutput', deviceId: 'mic-2', label: 'Speakers' },
        { kind: 'audioinput', deviceId: 'mic-2', label: 'Headset USB' },
      ],
      'Headset USB',
    ],
    [
      'a device no longer listed',
      'mic-9',
      [{ kind: 'audioinput', deviceId: 'mic-2', label: 'A' }],
      undefined,
    ],
    ['a device without a label', 'mic-2', [{ kind: 'audioinput', deviceId: 'mic-2', label: '' }], undefined],
    ['a failing listing', 'mic-2', new Error('denied'), undefined],
  ])('%s', async (_, deviceId, devices, expected) => {
    fakeMediaDevices(devices as Array<Partial<MediaDeviceInfo>> | Error);
    usePhoneStore.setState({ audioInputDevice: deviceId });
    await expect(selectedMicLabel()).resolves.toBe(expected);
  });
});

describe('useMicSystemPolling', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('asks at once and every two seconds, and the problem follows the answers', async () => {
    const host = scriptedHost();
    host.state = muted;
    const hook = renderHook(() => useMicSystemPolling());
    await settle();
    expect(host.stateCalls()).toEqual([{ name: 'mic_system_state', args: { label: null } }]);
    expect(useMicGuardStore.getState().problem).toBe('muted');

    host.state = silent;
    await act(() => vi.advanceTimersByTimeAsync(1999));
    expect(host.stateCalls()).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(useMicGuardStore.getState().problem).toBe('volume_zero');

    host.state = { ...fine, found: false };
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(useMicGuardStore.getState().problem).toBeNull();
    expect(host.stateCalls()).toHaveLength(3);
    hook.unmount();
  });

  it('asks again on window focus and on a device change, and stops all of it when unmounted', async () => {
    const host = scriptedHost();
    const media = fakeMediaDevices([]);
    const hook = renderHook(() => useMicSystemPolling());
    await settle();
    window.dispatchEvent(new Event('focus'));
    media.dispatchEvent(new Event('devicechange'));
    await settle();
    expect(host.stateCalls()).toHaveLength(3);

    hook.unmount();
    window.dispatchEvent(new Event('focus'));
    media.dispatchEvent(new Event('devicechange'));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(host.stateCalls()).toHaveLength(3);
  });

  it('restarts with the new label when another input device is chosen', async () => {
    const host = scriptedHost();
    fakeMediaDevices([{ kind: 'audioinput', deviceId: 'mic-2', label: 'Headset USB' }]);
    const hook = renderHook(() => useMicSystemPolling());
    await settle();
    act(() => usePhoneStore.setState({ audioInputDevice: 'mic-2' }));
    await settle();
    expect(host.stateCalls().map((c) => c.args.label)).toEqual([null, 'Headset USB']);
    // One timer only: the old run's interval is gone.
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(host.stateCalls()).toHaveLength(3);
    hook.unmount();
  });

  it('clears the warning on failure and logs one line per run of failures', async () => {
    const host = scriptedHost();
    host.state = muted;
    const hook = renderHook(() => useMicSystemPolling());
    await settle();
    expect(useMicGuardStore.getState().problem).toBe('muted');

    host.state = new Error('audio service down');
    await act(() => vi.advanceTimersByTimeAsync(10 * 2000));
    expect(useMicGuardStore.getState().problem).toBeNull();
    const failures = () => host.logLines().filter((l) => l.startsWith('mic_system_state_failed'));
    expect(failures()).toEqual(['mic_system_state_failed {"message":"audio service down"}']);

    host.state = fine;
    await act(() => vi.advanceTimersByTimeAsync(2000));
    host.state = new Error('again');
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(failures()).toHaveLength(2);
    hook.unmount();
  });

  it('still applies an answer that arrives after unmounting, but a late failure clears nothing', async () => {
    const host = scriptedHost();
    let release: (s: MicSystemState | Error) => void = () => undefined;
    host.transport.handle(
      'mic_system_state',
      () =>
        new Promise<MicSystemState>((resolve, reject) => {
          release = (s) => (s instanceof Error ? reject(s) : resolve(s));
        }),
    );
    const first = renderHook(() => useMicSystemPolling());
    await settle();
    first.unmount();
    release(muted);
    await settle();
    expect(useMicGuardStore.getState().problem).toBe('muted');

    const second = renderHook(() => useMicSystemPolling());
    await settle();
    second.unmount();
    release(new Error('late'));
    await settle();
    expect(useMicGuardStore.getState().problem).toBe('muted');
  });
});

describe('unmuteSystemMic and openSoundSettings', () => {
  it('shows the spinner until the answer, and polls and unmute answers apply in order of arrival', async () => {
    const host = scriptedHost();
    useMicGuardStore.setState({ problem: 'muted', name: 'Headset USB' });
    const pending: Record<string, (s: MicSystemState) => void> = {};
    for (const name of ['mic_system_state', 'mic_system_unmute'])
      host.transport.handle(name, () => new Promise<MicSystemState>((r) => (pending[name] = r)));

    const poll = pollMicSystemState();
    const unmute = unmuteSystemMic();
    await new Promise((r) => setTimeout(r, 0));
    expect(useMicGuardStore.getState().turningOn).toBe(true);
    expect(host.transport.calls.find((c) => c.name === 'mic_system_unmute')?.args).toEqual({ label: null });

    pending.mic_system_unmute(fine);
    await unmute;
    expect(useMicGuardStore.getState()).toMatchObject({ turningOn: false, problem: null });
    pending.mic_system_state(muted);
    await poll;
    expect(useMicGuardStore.getState().problem).toBe('muted');
  });

  it('a failed unmute keeps the problem, stops the spinner, logs and does not reject', async () => {
    const host = scriptedHost();
    host.unmute = new Error('no device');
    useMicGuardStore.setState({ problem: 'volume_zero', name: 'Headset USB' });
    await expect(unmuteSystemMic()).resolves.toBeUndefined();
    expect(useMicGuardStore.getState()).toMatchObject({ turningOn: false, problem: 'volume_zero' });
    expect(host.logLines()).toEqual(['mic_system_unmute_failed {"message":"no device"}']);
  });

  it('opening the sound settings logs a failure and shows nothing', async () => {
    const host = scriptedHost();
    host.transport.handle('open_sound_settings', () => {
      throw new Error('not supported');
    });
    openSoundSettings();
    await new Promise((r) => setTimeout(r, 0));
    expect(host.transport.calls.map((c) => c.name)).toContain('open_sound_settings');
    expect(host.logLines()).toEqual(['open_sound_settings_failed {"message":"not supported"}']);
  });
});

describe('useMicWarning', () => {
  it('follows the store and keys by the problem', () => {
    const { result } = renderHook(() => useMicWarning());
    expect(result.current).toBeNull();
    expect(micWarningKey(result.current)).toBe('');
    act(() => useMicGuardStore.setState({ problem: 'muted', name: 'Headset USB' }));
    expect(result.current).toEqual({ kind: 'system', problem: 'muted', name: 'Headset USB' });
    expect(micWarningKey(result.current)).toBe('system:muted');
    act(() => useMicGuardStore.setState({ problem: 'volume_zero' }));
    expect(micWarningKey(result.current)).toBe('system:volume_zero');
  });
});

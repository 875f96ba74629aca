import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import {
  CALL_MIC_CHECK_MS,
  CallMicrophone,
  callMicNotice,
  useCallMicStore,
  type MicCalls,
} from './callMicrophone';

interface FakeTrack {
  kind: 'audio';
  label: string;
  enabled: boolean;
  readyState: 'live' | 'ended';
  stop: ReturnType<typeof vi.fn>;
  clone(): FakeTrack;
  addEventListener(type: string, fn: () => void): void;
  /** What the system does when the device goes away. */
  end(): void;
}

function track(label: string): FakeTrack {
  const listeners: (() => void)[] = [];
  const t: FakeTrack = {
    kind: 'audio',
    label,
    enabled: true,
    readyState: 'live',
    stop: vi.fn(() => {
      t.readyState = 'ended';
    }),
    clone: () => track(label),
    addEventListener: (type, fn) => {
      if (type === 'ended') listeners.push(fn);
    },
    end: () => {
      t.readyState = 'ended';
      listeners.forEach((fn) => fn());
    },
  };
  return t;
}

function call(mic: FakeTrack) {
  const sender = {
    track: mic as unknown as MediaStreamTrack,
    replaceTrack: vi.fn(async (t: MediaStreamTrack) => {
      sender.track = t;
    }),
  };
  const connection = { signalingState: 'stable', getSenders: () => [sender] } as unknown as RTCPeerConnection;
  return { session: { connection }, sender };
}

function calls(fields: Partial<MicCalls> = {}): MicCalls {
  return {
    primarySession: null,
    consultSession: null,
    confContext: null,
    confMicSource: null,
    confMicGain: null,
    confOriginalPrimaryTrack: null,
    confOriginalConsultTrack: null,
    ...fields,
  };
}

const stream = (t: FakeTrack) =>
  ({ getAudioTracks: () => [t], getTracks: () => [t] }) as unknown as MediaStream;
const device = (deviceId: string) => ({ kind: 'audioinput', deviceId, label: deviceId }) as MediaDeviceInfo;

/**
 * A system whose microphones are those named in `mics` (each one's id and label are its name) and whose
 * default device opens the first of them, with no name of its own when `unnamedDefault`; the test changes
 * `mics` as devices come and go.
 */
function system(mics: string[], { unnamedDefault = false } = {}) {
  const opened: FakeTrack[] = [];
  const open = vi.fn(async (c: MediaStreamConstraints) => {
    const exact = typeof c.audio === 'object' ? (c.audio.deviceId as { exact: string }).exact : null;
    const wanted = exact ?? mics[0];
    if (!wanted || !mics.includes(wanted))
      throw new DOMException('Requested device not found', 'NotFoundError');
    const t = track(exact === null && unnamedDefault ? '' : wanted);
    opened.push(t);
    return stream(t);
  });
  return {
    mics,
    opened,
    open,
    deps: {
      listDevices: async () => (mics.length ? [device('default'), ...mics.map(device)] : []),
      open,
      defaultName: async () => 'Microfone do sistema',
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(appLog, 'info').mockImplementation(() => undefined);
  vi.spyOn(appLog, 'warn').mockImplementation(() => undefined);
  useCallMicStore.setState({ status: 'chosen', lost: '', current: '' });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('CallMicrophone', () => {
  it.each([
    ['the default microphone takes over', ['Interno', 'Webcam'], {} as Record<string, boolean>, 'Interno'],
    [
      'a default without a name is named by the system',
      ['Interno'],
      { unnamedDefault: true },
      'Microfone do sistema',
    ],
    ['the default fails: the next one listed', ['Webcam'], { brokenDefault: true }, 'Webcam'],
  ])('a chosen microphone unplugged mid-call: %s, in the same sender', async (_name, left, how, expected) => {
    const headset = track('Headset USB');
    headset.enabled = false; // muted: the new microphone stays muted
    const primary = call(headset);
    const sys = system(['Headset USB', ...left], { unnamedDefault: !!how.unnamedDefault });
    const open = sys.deps.open;
    const deps = {
      ...sys.deps,
      open: (c: MediaStreamConstraints) =>
        how.brokenDefault && c.audio === true ? Promise.reject(new Error('NotReadableError')) : open(c),
    };
    const mic = new CallMicrophone(calls({ primarySession: primary.session }), deps);
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    sys.mics.shift();
    headset.end();
    await vi.advanceTimersByTimeAsync(0);
    expect(primary.sender.replaceTrack).toHaveBeenCalledTimes(1);
    const sent = primary.sender.track as unknown as FakeTrack;
    expect(sent.label).toBe(expected === 'Microfone do sistema' ? '' : expected);
    expect(sent.enabled).toBe(false);
    expect(useCallMicStore.getState()).toMatchObject({
      status: 'replaced',
      lost: 'Headset USB',
      current: expected,
    });
    expect(callMicNotice(useCallMicStore.getState())).toBe(
      `Usando o microfone ${expected} · Headset USB foi desconectado`,
    );
    mic.stop();
  });

  it('a device that vanishes without an event is found by the next look at the list', async () => {
    const headset = track('Headset USB');
    const primary = call(headset);
    const sys = system(['Headset USB', 'Interno']);
    // The look at the list is what ends the dead track, as the engine does.
    sys.deps.listDevices = async () => {
      if (!sys.mics.includes('Headset USB') && headset.readyState === 'live') headset.readyState = 'ended';
      return sys.mics.map(device);
    };
    const mic = new CallMicrophone(calls({ primarySession: primary.session }), sys.deps);
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    sys.mics.shift();
    expect(useCallMicStore.getState().status).toBe('chosen');
    await vi.advanceTimersByTimeAsync(CALL_MIC_CHECK_MS);
    expect((primary.sender.track as unknown as FakeTrack).label).toBe('Interno');
    mic.stop();
  });

  it('with no microphone left the panel is told so; one plugged in later is taken up by the call', async () => {
    const primary = call(track(''));
    const sys = system(['Interno'], { unnamedDefault: true });
    sys.deps.defaultName = async () => 'Headset USB';
    const mic = new CallMicrophone(calls({ primarySession: primary.session }), sys.deps);
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    sys.mics.length = 0;
    (primary.sender.track as unknown as FakeTrack).end();
    await vi.advanceTimersByTimeAsync(0);
    expect(useCallMicStore.getState().status).toBe('missing');
    expect(callMicNotice(useCallMicStore.getState())).toBe(
      'Nenhum microfone conectado · quem está do outro lado não ouve você',
    );
    expect(appLog.warn).toHaveBeenCalledWith('audio_call_microphone_missing', { lost: '' });
    await vi.advanceTimersByTimeAsync(CALL_MIC_CHECK_MS * 3);
    expect(
      vi.mocked(appLog.warn).mock.calls.filter(([e]) => e === 'audio_call_microphone_missing'),
    ).toHaveLength(1);
    sys.mics.push('Headset USB');
    await vi.advanceTimersByTimeAsync(CALL_MIC_CHECK_MS);
    expect(primary.sender.replaceTrack).toHaveBeenCalledTimes(1);
    expect(useCallMicStore.getState()).toMatchObject({ status: 'replaced', current: 'Headset USB' });
    mic.stop();
  });

  it('the microphone taken over going too is named by the name the panel gave it', async () => {
    const primary = call(track('Headset USB'));
    const sys = system(['Headset USB', 'Interno', 'Webcam'], { unnamedDefault: true });
    let systemName = 'Microfone do sistema';
    const mic = new CallMicrophone(calls({ primarySession: primary.session }), {
      ...sys.deps,
      defaultName: async () => systemName,
    });
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    sys.mics.shift();
    (primary.sender.track as unknown as FakeTrack).end();
    await vi.advanceTimersByTimeAsync(0);
    expect(useCallMicStore.getState()).toMatchObject({ status: 'replaced', current: 'Microfone do sistema' });
    systemName = 'Webcam';
    sys.mics.shift();
    (primary.sender.track as unknown as FakeTrack).end();
    await vi.advanceTimersByTimeAsync(0);
    expect(callMicNotice(useCallMicStore.getState())).toBe(
      'Usando o microfone Webcam · Microfone do sistema foi desconectado',
    );
    mic.stop();
  });

  it('both calls of a consultation get a microphone of their own', async () => {
    const headset = track('Headset USB');
    const primary = call(headset);
    const consult = call(headset.clone());
    const sys = system(['Headset USB', 'Interno']);
    const mic = new CallMicrophone(
      calls({ primarySession: primary.session, consultSession: consult.session }),
      sys.deps,
    );
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    sys.mics.shift();
    headset.end();
    (consult.sender.track as unknown as FakeTrack).end();
    await vi.advanceTimersByTimeAsync(0);
    expect(primary.sender.replaceTrack).toHaveBeenCalledTimes(1);
    expect(consult.sender.replaceTrack).toHaveBeenCalledTimes(1);
    expect(primary.sender.track).not.toBe(consult.sender.track);
    // The call is over: every track opened for it is stopped, and the panel's line goes.
    mic.stop();
    expect(sys.opened.every((t) => t.stop.mock.calls.length > 0)).toBe(true);
    const sentByConsult = consult.sender.track as unknown as FakeTrack;
    expect(sentByConsult.stop).toHaveBeenCalled();
    expect(useCallMicStore.getState().status).toBe('chosen');
  });

  it('in a conference the mixing graph takes the new microphone in place of the lost one', async () => {
    vi.stubGlobal(
      'MediaStream',
      class {
        constructor(readonly tracks: unknown[]) {}
      },
    );
    const headset = track('Headset USB');
    const gain = {} as GainNode;
    const oldSource = { disconnect: vi.fn(), connect: vi.fn() };
    const newSource = { disconnect: vi.fn(), connect: vi.fn() };
    const context = { createMediaStreamSource: vi.fn(() => newSource) };
    // The senders carry the mix, which never ends: they are left alone.
    const primary = call(track('mix A'));
    const state = calls({
      primarySession: primary.session,
      confContext: context as unknown as AudioContext,
      confMicGain: gain,
      confMicSource: oldSource as unknown as MediaStreamAudioSourceNode,
      confOriginalPrimaryTrack: headset as unknown as MediaStreamTrack,
    });
    const sys = system(['Headset USB', 'Interno']);
    const mic = new CallMicrophone(state, sys.deps);
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    sys.mics.shift();
    headset.end();
    await vi.advanceTimersByTimeAsync(0);
    expect(primary.sender.replaceTrack).not.toHaveBeenCalled();
    expect(oldSource.disconnect).toHaveBeenCalled();
    expect(newSource.connect).toHaveBeenCalledWith(gain);
    expect((state.confOriginalPrimaryTrack as unknown as FakeTrack).label).toBe('Interno');
    expect(state.confMicSource).toBe(newSource);
    mic.stop();
  });

  it('a microphone that opens after the call ended is let go', async () => {
    const headset = track('Headset USB');
    const primary = call(headset);
    let release: (s: MediaStream) => void = () => undefined;
    const late = track('Interno');
    const mic = new CallMicrophone(calls({ primarySession: primary.session }), {
      listDevices: async () => [],
      open: () => new Promise((resolve) => (release = resolve)),
    });
    mic.watch();
    await vi.advanceTimersByTimeAsync(0);
    headset.end();
    await vi.advanceTimersByTimeAsync(0);
    mic.stop();
    release(stream(late));
    await vi.advanceTimersByTimeAsync(0);
    expect(late.stop).toHaveBeenCalled();
    expect(primary.sender.replaceTrack).not.toHaveBeenCalled();
  });
});

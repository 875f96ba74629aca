import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UA } from 'jssip/lib/UA';
import { appLog } from '../../core/log/appLog';
import { useFlashStore } from '../../core/ui/flash';
import type { ToastRequest } from '../toast/toastWindows';
import { usePhoneStore } from './phoneStore';
import { SipPhone } from './SipPhone';

type Handler = (event?: unknown) => void;

class Emitter {
  handlers = new Map<string, Handler[]>();
  on(name: string, handler: Handler) {
    this.handlers.set(name, [...(this.handlers.get(name) ?? []), handler]);
    return this;
  }
  emit(name: string, event?: unknown) {
    for (const h of this.handlers.get(name) ?? []) h(event);
  }
}

const STATUS = {
  STATUS_INVITE_SENT: 1,
  STATUS_ANSWERED: 5,
  STATUS_WAITING_FOR_ACK: 6,
  STATUS_CANCELED: 7,
  STATUS_TERMINATED: 8,
  STATUS_CONFIRMED: 9,
};

class FakeTrack {
  kind = 'audio';
  readyState = 'live';
  constructor(public label: string) {}
  stop = vi.fn(() => {
    this.readyState = 'ended';
  });
}

class FakeSender {
  constructor(public track: FakeTrack | null) {}
  failNext = false;
  replaceTrack = vi.fn(async (track: FakeTrack) => {
    if (this.failNext) {
      this.failNext = false;
      throw new Error('replace refused');
    }
    this.track = track;
  });
}

class FakePc {
  signalingState = 'stable';
  constructor(
    public sender: FakeSender,
    public receiverTrack: FakeTrack | null,
  ) {}
  getSenders = () => [this.sender];
  getReceivers = () => (this.receiverTrack ? [{ track: this.receiverTrack }] : []);
}

class FakeSubscriber extends Emitter {}

let sessionCount = 0;

class FakeSession extends Emitter {
  C = STATUS;
  status = STATUS.STATUS_INVITE_SENT;
  direction: 'incoming' | 'outgoing' = 'outgoing';
  remote_identity = { uri: { user: '1002' }, display_name: 'Carlos' };
  readonly n = (sessionCount += 1);
  mic = new FakeTrack(`mic-${this.n}`);
  remote = new FakeTrack(`remote-${this.n}`);
  connection: FakePc | null = new FakePc(new FakeSender(this.mic), this.remote);
  subscribers: FakeSubscriber[] = [];
  referArgs: unknown[][] = [];
  terminate = vi.fn(() => {
    if (this.connection) this.connection.signalingState = 'closed';
    this.status = STATUS.STATUS_TERMINATED;
    this.emit('ended', { originator: 'local', cause: 'Terminated' });
  });
  hold = vi.fn(() => this.emit('hold', { originator: 'local' }));
  unhold = vi.fn(() => this.emit('unhold', { originator: 'local' }));
  mute = vi.fn();
  unmute = vi.fn();
  sendDTMF = vi.fn();
  refer = vi.fn((...args: unknown[]) => {
    this.referArgs.push(args);
    const sub = new FakeSubscriber();
    this.subscribers.push(sub);
    return sub;
  });
  progress() {
    this.emit('progress', { originator: 'remote' });
  }
  confirm() {
    this.status = STATUS.STATUS_CONFIRMED;
    this.emit('accepted', { originator: 'remote' });
    this.emit('confirmed', { originator: 'local' });
  }
  /** The far side hangs up. */
  drop() {
    if (this.connection) this.connection.signalingState = 'closed';
    this.status = STATUS.STATUS_TERMINATED;
    this.emit('ended', { originator: 'remote', cause: 'Terminated' });
  }
}

class FakeUA extends Emitter {
  sessions: FakeSession[] = [];
  refuseNextCall = false;
  start = vi.fn();
  stop = vi.fn();
  register = vi.fn();
  unregister = vi.fn();
  call = vi.fn((_target: string, _options: unknown) => {
    if (this.refuseNextCall) {
      this.refuseNextCall = false;
      throw new Error('Invalid target');
    }
    const s = new FakeSession();
    this.sessions.push(s);
    return s;
  });
  isConnected = () => true;
  isRegistered = () => true;
}

/** Every node of the mixing graph, named, and every connection between them as "from>to". */
interface FakeNode {
  name: string;
  stream?: { tracks: FakeTrack[] };
  connect(target: FakeNode): void;
  disconnect: ReturnType<typeof vi.fn>;
  gain?: { value: number };
}

let edges: string[];
let contexts: FakeContext[];

class FakeContext {
  destination: FakeNode;
  closed = false;
  sources = 0;
  dests = 0;
  emptyDestinations = false;
  constructor() {
    contexts.push(this);
    this.destination = this.node('speakers');
  }
  node(name: string, extra: Partial<FakeNode> = {}): FakeNode {
    const n: FakeNode = {
      name,
      connect: (target: FakeNode) => void edges.push(`${name}>${target.name}`),
      disconnect: vi.fn(),
      ...extra,
    };
    return n;
  }
  createMediaStreamSource(stream: { tracks: FakeTrack[] }) {
    return this.node(`src(${stream.tracks.map((t) => t.label).join(',')})`);
  }
  createGain() {
    return this.node('gain', { gain: { value: -1 } });
  }
  createMediaStreamDestination() {
    this.dests += 1;
    const name = this.dests === 1 ? 'destA' : 'destB';
    const track = new FakeTrack(`mix-${name}`);
    const tracks = this.emptyDestinations ? [] : [track];
    return this.node(name, { stream: { tracks, getAudioTracks: () => tracks } as never });
  }
  // The ringback of the engine uses these.
  currentTime = 0;
  createOscillator() {
    return { connect: vi.fn(), start: vi.fn(), stop: vi.fn(), type: '', frequency: { value: 0 } };
  }
  resume() {
    return Promise.resolve();
  }
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

let ua: FakeUA;
let showToast: ReturnType<typeof vi.fn<(request: ToastRequest) => Promise<void>>>;
let windowActive: boolean;
let audioEl: HTMLAudioElement;

function makePhone() {
  ua = new FakeUA();
  showToast = vi.fn<(request: ToastRequest) => Promise<void>>().mockResolvedValue(undefined);
  return new SipPhone(
    {
      server: 'wss://sip.example.test',
      extension: '1001',
      username: '1001',
      password: 'pw',
      displayName: '1001',
      domain: 'sip.example.test',
    },
    {
      createUserAgent: () => ua as unknown as UA,
      closeToast: () => Promise.resolve(),
      showToast,
      focusMain: () => undefined,
      isWindowActive: () => windowActive,
    },
  );
}

/** A phone in a confirmed outgoing call with 1002. */
async function inCall() {
  const phone = makePhone();
  await phone.connect();
  await phone.call('1002');
  const primary = ua.sessions[0];
  primary.confirm();
  return { phone, primary };
}

/** A phone consulting `number` while the call with 1002 is held; the consultation answered when `answer`. */
async function consulting(number = '1003', answer = true) {
  const { phone, primary } = await inCall();
  await phone.startAttendedTransfer(number);
  const consult = ua.sessions[1];
  if (answer) consult.confirm();
  return { phone, primary, consult };
}

async function inConference() {
  const c = await consulting();
  await c.phone.mergeIntoConference();
  return c;
}

const phoneState = () => usePhoneStore.getState();
const flashes = () => useFlashStore.getState().items.map((i) => `${i.tone}:${i.text}`);

beforeEach(() => {
  sessionCount = 0;
  edges = [];
  contexts = [];
  windowActive = false;
  usePhoneStore.setState({ registered: true, audioInputDevice: 'default', audioOutputDevice: 'default' });
  usePhoneStore.getState().resetCall();
  useFlashStore.setState({ items: [] });
  const mic = { getTracks: () => [new FakeTrack('own')] };
  Object.defineProperty(navigator, 'mediaDevices', {
    value: { getUserMedia: vi.fn().mockResolvedValue(mic) },
    configurable: true,
  });
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal(
    'MediaStream',
    class {
      tracks: FakeTrack[];
      constructor(tracks: FakeTrack[] = []) {
        this.tracks = tracks;
      }
      getAudioTracks() {
        return this.tracks;
      }
      getTracks() {
        return this.tracks;
      }
    },
  );
  audioEl = document.createElement('audio');
  audioEl.id = 'remoteAudio';
  Object.assign(audioEl, { play: vi.fn(() => Promise.resolve()), pause: vi.fn() });
  document.body.appendChild(audioEl);
});

afterEach(() => {
  audioEl.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('blind transfer', () => {
  it('refers the call to the number and ends it as soon as the REFER is accepted', async () => {
    const { phone, primary } = await inCall();
    await phone.transfer('1003');
    expect(primary.refer).toHaveBeenCalledWith('sip:1003@sip.example.test');
    expect(primary.terminate).not.toHaveBeenCalled();
    primary.subscribers[0].emit('requestSucceeded', { response: { status_code: 202 } });
    expect(primary.terminate).toHaveBeenCalledTimes(1);
    expect(phoneState().callState).toBe('idle');
    // The NOTIFYs that follow change nothing.
    primary.subscribers[0].emit('accepted', { status_line: { status_code: 200 } });
    expect(primary.terminate).toHaveBeenCalledTimes(1);
    expect(showToast).not.toHaveBeenCalled();
  });

  it.each([
    { active: false, flash: [] },
    { active: true, flash: ['error:Não foi possível transferir a chamada.'] },
  ])(
    'a refused REFER keeps the call and tells the user (window active: $active)',
    async ({ active, flash }) => {
      windowActive = active;
      const warn = vi.spyOn(appLog, 'warn');
      const { phone, primary } = await inCall();
      await phone.transfer('1003');
      primary.subscribers[0].emit('requestFailed', {
        response: { status_code: 403, reason_phrase: 'Forbidden' },
        cause: 'Rejected',
      });
      expect(primary.terminate).not.toHaveBeenCalled();
      expect(phoneState().callState).toBe('connected');
      expect(showToast).toHaveBeenCalledWith({
        title: 'Falha na transferência',
        body: 'Não foi possível transferir a chamada.',
      });
      expect(warn).toHaveBeenCalledWith('sip_refer_failed', {
        role: 'primary',
        data: '403 Forbidden · Rejected',
      });
      expect(flashes()).toEqual(flash);
    },
  );

  it('fails without a confirmed call, and passes on a refusal of the library', async () => {
    const phone = makePhone();
    await phone.connect();
    await expect(phone.transfer('1003')).rejects.toThrow('No active call to transfer');
    await phone.call('1002');
    await expect(phone.transfer('1003')).rejects.toThrow('No active call to transfer');
    ua.sessions[0].confirm();
    ua.sessions[0].refer.mockImplementationOnce(() => {
      throw new TypeError('Invalid target: x');
    });
    await expect(phone.transfer('x')).rejects.toThrow('Invalid target: x');
    expect(phoneState().callState).toBe('connected');
  });
});

describe('attended transfer', () => {
  it('holds the call, consults the destination and follows its answer into the store', async () => {
    const { phone, primary } = await inCall();
    await phone.startAttendedTransfer('1003');
    const consult = ua.sessions[1];
    expect(primary.hold).toHaveBeenCalled();
    expect(ua.call).toHaveBeenLastCalledWith('sip:1003@sip.example.test', {
      mediaConstraints: { audio: true, video: false },
    });
    expect(phoneState()).toMatchObject({
      held: true,
      transferMode: 'consulting',
      consultation: { state: 'calling', remoteNumber: '1003', remoteName: '1003', startTime: null },
    });
    expect(phone.activeSession).toBe(consult);
    consult.progress();
    expect(phoneState().consultation?.state).toBe('connecting');
    consult.confirm();
    expect(phoneState().consultation).toMatchObject({ state: 'connected', startTime: expect.any(Date) });
  });

  it('completes with Replaces and ends the call once, on the final 2xx NOTIFY only', async () => {
    const { phone, primary, consult } = await consulting();
    await phone.completeAttendedTransfer();
    expect(primary.referArgs[0]).toEqual(['sip:1003@sip.example.test', { replaces: consult }]);
    const sub = primary.subscribers[0];
    sub.emit('requestSucceeded', { response: { status_code: 202 } });
    sub.emit('trying', { status_line: { status_code: 100 } });
    sub.emit('progress', { status_line: { status_code: 180 } });
    expect(primary.terminate).not.toHaveBeenCalled();
    sub.emit('accepted', { status_line: { status_code: 200 } });
    sub.emit('accepted', { status_line: { status_code: 200 } });
    expect(primary.terminate).toHaveBeenCalledTimes(1);
    expect(consult.terminate).toHaveBeenCalled();
    expect(phoneState()).toMatchObject({ callState: 'idle', consultation: null, transferMode: 'none' });
  });

  it('a final NOTIFY of 486 is a failure: toast, and both calls stay', async () => {
    const { phone, primary, consult } = await consulting();
    await phone.completeAttendedTransfer();
    primary.subscribers[0].emit('requestSucceeded', { response: { status_code: 202 } });
    primary.subscribers[0].emit('failed', { status_line: { status_code: 486, reason_phrase: 'Busy Here' } });
    expect(showToast).toHaveBeenCalledWith(expect.objectContaining({ title: 'Falha na transferência' }));
    expect(primary.terminate).not.toHaveBeenCalled();
    expect(consult.terminate).not.toHaveBeenCalled();
    expect(phone.primarySession).toBe(primary);
    expect(phone.consultSession).toBe(consult);
    expect(phoneState().consultation?.state).toBe('connected');
  });

  it.each([
    ['no user agent', 'User agent not initialized'],
    ['no call', 'No active call to transfer'],
    ['unconfirmed call', 'No active call to transfer'],
    ['already consulting', 'Attended transfer already in progress'],
    ['the party on the line, written otherwise', 'duplicate_participant'],
  ])('refuses to start with %s and holds nothing', async (situation, text) => {
    const phone = makePhone();
    let number = '1003';
    if (situation !== 'no user agent') await phone.connect();
    if (situation !== 'no user agent' && situation !== 'no call') await phone.call('1001');
    const primary = ua?.sessions[0];
    if (situation !== 'unconfirmed call') primary?.confirm();
    if (situation === 'already consulting') await phone.startAttendedTransfer('1003');
    if (situation.startsWith('the party')) number = '10-01';
    const calls = ua?.call.mock.calls.length ?? 0;
    const holds = primary?.hold.mock.calls.length ?? 0;
    const before = phoneState();
    await expect(phone.startAttendedTransfer(number)).rejects.toThrow(text);
    expect(ua?.call.mock.calls.length ?? 0).toBe(calls);
    expect(primary?.hold.mock.calls.length ?? 0).toBe(holds);
    expect(phoneState()).toBe(before);
  });

  it.each([
    ['the library refuses the call at once', 'refuse'],
    ['the destination rejects it', 'reject'],
  ])('a consultation that fails (%s) is undone and the call is resumed', async (_label, how) => {
    const { phone, primary } = await inCall();
    if (how === 'refuse') {
      ua.refuseNextCall = true;
      await expect(phone.startAttendedTransfer('1003')).rejects.toThrow('Invalid target');
    } else {
      await phone.startAttendedTransfer('1003');
      ua.sessions[1].emit('failed', { originator: 'remote', message: { status_code: 603 } });
    }
    expect(primary.unhold).toHaveBeenCalled();
    expect(phone.consultSession).toBeNull();
    expect(phone.consultTarget).toBeNull();
    expect(phoneState()).toMatchObject({ consultation: null, transferMode: 'none', held: false });
    expect(phone.activeSession).toBe(primary);
  });

  it('hanging up while consulting ends only the consultation', async () => {
    const { phone, primary, consult } = await consulting();
    await phone.hangup();
    expect(consult.terminate).toHaveBeenCalled();
    expect(primary.terminate).not.toHaveBeenCalled();
    expect(phoneState()).toMatchObject({ callState: 'connected', consultation: null, held: false });
  });

  it('refuses to complete before the consultation is answered or without its target', async () => {
    const { phone } = await consulting('1003', false);
    await expect(phone.completeAttendedTransfer()).rejects.toThrow('Consultation not ready to complete');
    ua.sessions[1].confirm();
    phone.consultTarget = null;
    await expect(phone.completeAttendedTransfer()).rejects.toThrow('Missing consult target');
  });

  it('swapping twice returns to the first arrangement; with one call it does nothing', async () => {
    const { phone, primary } = await inCall();
    await phone.swapCalls();
    expect(primary.hold).not.toHaveBeenCalled();
    await phone.startAttendedTransfer('1003');
    const consult = ua.sessions[1];
    consult.confirm();
    expect(phone.activeSession).toBe(consult);
    await phone.swapCalls();
    expect(consult.hold).toHaveBeenCalledTimes(1);
    expect(phoneState().held).toBe(false);
    expect(phone.activeSession).toBe(primary);
    await phone.swapCalls();
    expect(primary.hold).toHaveBeenCalledTimes(2);
    expect(consult.unhold).toHaveBeenCalledTimes(1);
    expect(phoneState().held).toBe(true);
    expect(phone.activeSession).toBe(consult);
  });
});

describe('three-way conference', () => {
  it('sends each party the microphone and the other party, and plays both parties to the user', async () => {
    const { phone, primary, consult } = await inConference();
    expect(edges.sort()).toEqual(
      [
        'src(mic-1)>gain',
        'gain>destA',
        'gain>destB',
        'src(remote-1)>destB',
        'src(remote-2)>destA',
        'src(remote-1)>speakers',
        'src(remote-2)>speakers',
      ].sort(),
    );
    // The consultation's own microphone is left out of the mix.
    expect(edges.some((e) => e.includes('mic-2'))).toBe(false);
    expect(primary.connection?.sender.track?.label).toBe('mix-destA');
    expect(consult.connection?.sender.track?.label).toBe('mix-destB');
    expect(audioEl.muted).toBe(true);
    expect(phoneState()).toMatchObject({ conferenceActive: true, transferMode: 'none', held: false });
    expect(phone.activeSession).toBe(primary);

    phone.setMuted(true);
    expect(phone.confMicGain?.gain.value).toBe(0);
    expect(phoneState().muted).toBe(true);
    expect(primary.mute).not.toHaveBeenCalled();
    expect(phone.getMicTrack()).toBe(primary.mic);
    phone.setMuted(false);
    expect(phone.confMicGain?.gain.value).toBe(1);
  });

  it('a second merge only logs', async () => {
    const warn = vi.spyOn(appLog, 'warn');
    const { phone } = await inConference();
    await phone.mergeIntoConference();
    expect(warn).toHaveBeenCalledWith('sip_conference_already_active');
    expect(contexts).toHaveLength(1);
  });

  it.each([
    ['no consultation', 'Both sessions required for conference'],
    ['consultation not answered', 'Both sessions must be confirmed before merging'],
    ['no peer connection', 'Missing peer connections'],
    ['no live remote audio', 'Could not find live audio receivers on both sessions'],
    ['no sent track', 'Could not find audio senders on both sessions'],
  ])('refuses to merge with %s and leaves the calls alone', async (situation, text) => {
    let phone: SipPhone;
    if (situation === 'no consultation') phone = (await inCall()).phone;
    else {
      const c = await consulting('1003', situation !== 'consultation not answered');
      phone = c.phone;
      if (situation === 'no peer connection') c.consult.connection = null;
      if (situation === 'no live remote audio') c.consult.remote.readyState = 'ended';
      if (situation === 'no sent track') c.primary.connection!.sender.track = null;
    }
    await expect(phone.mergeIntoConference()).rejects.toThrow(text);
    expect(contexts).toHaveLength(0);
    expect(phoneState().conferenceActive).toBe(false);
  });

  it.each([
    ['the user ends it', 'user'],
    ['the user hangs up on everybody', 'hangup_all'],
    ['the primary party hangs up', 'primary_leg_dropped'],
    ['the consultation party hangs up', 'consult_leg_dropped'],
  ])('when %s, the calls still up send their own microphone again', async (_label, reason) => {
    const info = vi.spyOn(appLog, 'info');
    const { phone, primary, consult } = await inConference();
    if (reason === 'user') await phone.endConference();
    if (reason === 'hangup_all') await phone.hangup();
    if (reason === 'primary_leg_dropped') primary.drop();
    if (reason === 'consult_leg_dropped') consult.drop();
    await vi.waitFor(() => expect(contexts[0].closed).toBe(true));
    expect(info).toHaveBeenCalledWith('sip_conference_end', { ua_id: phone.getId(), reason });
    // The leg that dropped is left alone; every call still up gets its own microphone back.
    expect(primary.connection?.sender.track?.label).toBe(
      reason === 'primary_leg_dropped' ? 'mix-destA' : 'mic-1',
    );
    expect(consult.connection?.sender.track?.label).toBe(
      reason === 'consult_leg_dropped' ? 'mix-destB' : 'mic-2',
    );
    expect(audioEl.muted).toBe(false);
    expect(phone.confContext).toBeNull();
    expect(phone.confOriginalPrimaryTrack).toBeNull();
    expect(phoneState().conferenceActive).toBe(false);
    expect(phoneState().consultation).toBeNull();
    expect(phone.consultSession).toBeNull();
    expect(phoneState().callState).toBe(
      reason === 'user' || reason === 'consult_leg_dropped' ? 'connected' : 'idle',
    );
  });

  it('a merge that fails half-way restores the tracks, and both calls stay up and off hold', async () => {
    const { phone, primary, consult } = await consulting();
    consult.connection!.sender.failNext = true;
    await expect(phone.mergeIntoConference()).rejects.toThrow('replace refused');
    expect(primary.connection?.sender.track?.label).toBe('mic-1');
    expect(consult.connection?.sender.track?.label).toBe('mic-2');
    expect(audioEl.muted).toBe(false);
    expect(contexts[0].closed).toBe(true);
    expect(phoneState()).toMatchObject({ conferenceActive: false, held: false, callState: 'connected' });
    expect(phone.consultSession).toBe(consult);
  });

  it('adding a participant merges by itself once answered; a failed merge only logs', async () => {
    vi.useFakeTimers();
    const { phone } = await inCall();
    usePhoneStore.getState().setConsultIntent('conference');
    await phone.startAttendedTransfer('1003');
    ua.sessions[1].confirm();
    expect(phoneState().conferenceActive).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(phoneState().conferenceActive).toBe(true);

    const warn = vi.spyOn(appLog, 'warn');
    usePhoneStore.getState().resetCall();
    const second = await inCall();
    usePhoneStore.getState().setConsultIntent('conference');
    await second.phone.startAttendedTransfer('1004');
    const consult = ua.sessions[1];
    consult.remote.readyState = 'ended';
    consult.confirm();
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenCalledWith('sip_conference_auto_merge_failed', {
      message: 'Could not find live audio receivers on both sessions',
    });
    expect(second.phone.consultSession).toBe(consult);
    expect(phoneState().callState).toBe('connected');
  });
});

/**
 * The calls, senders and mixing graph the transfer and conference tests drive: calls that answer REFERs with
 * subscribers the tests settle, connections whose senders record every track put in, and a Web Audio
 * context that names each node and records every connection between them.
 */
import { afterEach, beforeEach, vi } from 'vitest';
import type { UA } from 'jssip/lib/UA';
import { useFlashStore } from '../../../core/ui/flash';
import type { ToastRequest } from '../../toast/toastWindows';
import { usePhoneStore } from '../phoneStore';
import { SipPhone } from '../SipPhone';
import { Emitter, STATUS } from './sipPhoneFakes';

export class FakeTrack {
  kind = 'audio';
  readyState = 'live';
  constructor(public label: string) {}
  stop = vi.fn(() => {
    this.readyState = 'ended';
  });
}

export class FakeSender {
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

export class FakePc {
  signalingState = 'stable';
  constructor(
    public sender: FakeSender,
    public receiverTrack: FakeTrack | null,
  ) {}
  getSenders = () => [this.sender];
  getReceivers = () => (this.receiverTrack ? [{ track: this.receiverTrack }] : []);
}

export class FakeSubscriber extends Emitter {}

let sessionCount = 0;

export class FakeSession extends Emitter {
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

export class FakeUA extends Emitter {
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
export interface FakeNode {
  name: string;
  stream?: { tracks: FakeTrack[] };
  connect(target: FakeNode): void;
  disconnect: ReturnType<typeof vi.fn>;
  gain?: { value: number };
}

export let edges: string[];
export let contexts: FakeContext[];

export class FakeContext {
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

export let ua: FakeUA;
export let showToast: ReturnType<typeof vi.fn<(request: ToastRequest) => Promise<void>>>;
export let windowActive: boolean;
export let audioEl: HTMLAudioElement;

export function makePhone() {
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
export async function inCall() {
  const phone = makePhone();
  await phone.connect();
  await phone.call('1002');
  const primary = ua.sessions[0];
  primary.confirm();
  return { phone, primary };
}

/** A phone consulting `number` while the call with 1002 is held; the consultation answered when `answer`. */
export async function consulting(number = '1003', answer = true) {
  const { phone, primary } = await inCall();
  await phone.startAttendedTransfer(number);
  const consult = ua.sessions[1];
  if (answer) consult.confirm();
  return { phone, primary, consult };
}

export async function inConference() {
  const c = await consulting();
  await c.phone.mergeIntoConference();
  return c;
}

export const phoneState = () => usePhoneStore.getState();
export const flashes = () => useFlashStore.getState().items.map((i) => `${i.tone}:${i.text}`);

/** Whether the app's window counts as the active one, for what a transfer's failure shows. */
export function setWindowActive(active: boolean): void {
  windowActive = active;
}

export function installTransferFixture(): void {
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
}

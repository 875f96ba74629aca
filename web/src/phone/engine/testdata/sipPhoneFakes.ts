/**
 * The scripted user agent, calls and media the engine's unit tests drive: a user agent that registers when
 * told, calls whose library events the tests raise, and a microphone and Web Audio that record what is
 * asked of them. `installSipPhoneFixture` gives every test a fresh phone store and devices.
 */
import { afterEach, beforeEach, vi } from 'vitest';
import type { UA } from 'jssip/lib/UA';
import { usePhoneStore } from '../phoneStore';
import type { ToastRequest } from '../../toast/toastWindows';
import { SipPhone, type SipPhoneConfig } from '../SipPhone';

export type Handler = (event?: unknown) => void;

export class Emitter {
  handlers = new Map<string, Handler[]>();
  on(name: string, handler: Handler) {
    this.handlers.set(name, [...(this.handlers.get(name) ?? []), handler]);
    return this;
  }
  emit(name: string, event?: unknown) {
    for (const h of this.handlers.get(name) ?? []) h(event);
  }
}

export const STATUS = {
  STATUS_NULL: 0,
  STATUS_INVITE_SENT: 1,
  STATUS_1XX_RECEIVED: 2,
  STATUS_INVITE_RECEIVED: 3,
  STATUS_WAITING_FOR_ANSWER: 4,
  STATUS_ANSWERED: 5,
  STATUS_WAITING_FOR_ACK: 6,
  STATUS_CANCELED: 7,
  STATUS_TERMINATED: 8,
  STATUS_CONFIRMED: 9,
};

export class FakeTrack {
  kind = 'audio';
  readyState = 'live';
  stop = vi.fn(() => {
    this.readyState = 'ended';
  });
}

export class FakeSession extends Emitter {
  C = STATUS;
  status = STATUS.STATUS_INVITE_SENT;
  direction: 'incoming' | 'outgoing' = 'outgoing';
  remote_identity = { uri: { user: '1002' }, display_name: 'Carlos' };
  sentTrack = new FakeTrack();
  connection = {
    getSenders: () => [{ track: this.sentTrack }],
    getReceivers: () => [] as Array<{ track: FakeTrack }>,
    close: vi.fn(),
  };
  terminate = vi.fn(() => this.emit('ended', { originator: 'local', cause: 'Terminated' }));
  answer = vi.fn(() => {
    this.status = STATUS.STATUS_ANSWERED;
  });
  hold = vi.fn();
  unhold = vi.fn();
  mute = vi.fn();
  unmute = vi.fn();
  sendDTMF = vi.fn();
  confirm() {
    this.status = STATUS.STATUS_CONFIRMED;
    this.emit('accepted', { originator: 'remote' });
    this.emit('confirmed', { originator: 'local' });
  }
}

export class FakeUA extends Emitter {
  options: Record<string, unknown> = {};
  server = '';
  connected = false;
  registeredFlag = false;
  sessions: FakeSession[] = [];
  start = vi.fn();
  stop = vi.fn();
  register = vi.fn();
  unregister = vi.fn();
  call = vi.fn((_target: string, _options: unknown) => {
    const s = new FakeSession();
    this.sessions.push(s);
    return s;
  });
  isConnected = () => this.connected;
  isRegistered = () => this.registeredFlag;
}

export const config: SipPhoneConfig = {
  server: 'wss://sip.example.test:8443',
  extension: '1001',
  username: '1001',
  password: 'secret-pw',
  displayName: '1001',
  domain: 'sip.example.test',
};

export let ua: FakeUA;
export let micStream: { getTracks: () => FakeTrack[]; track: FakeTrack };
export let getUserMedia: ReturnType<typeof vi.fn>;
export let closeToast: ReturnType<typeof vi.fn<(label: string) => Promise<void>>>;
export let showToast: ReturnType<typeof vi.fn<(request: ToastRequest) => Promise<void>>>;
export let focusMain: ReturnType<typeof vi.fn<() => void>>;
export const contexts: Array<{ closed: boolean; osc: { stop: ReturnType<typeof vi.fn> } }> = [];

export function makePhone() {
  ua = new FakeUA();
  closeToast = vi.fn<(label: string) => Promise<void>>().mockResolvedValue(undefined);
  showToast = vi.fn<(request: ToastRequest) => Promise<void>>().mockResolvedValue(undefined);
  focusMain = vi.fn<() => void>();
  return new SipPhone(config, {
    showToast,
    focusMain,
    createUserAgent: (server, options) => {
      ua.server = server;
      ua.options = options as Record<string, unknown>;
      return ua as unknown as UA;
    },
    closeToast,
  });
}

export async function connected(phone: SipPhone) {
  await phone.connect();
  ua.connected = true;
  ua.emit('connected');
  ua.registeredFlag = true;
  ua.emit('registered');
}

export async function placeCall(phone: SipPhone, number = '1002') {
  await phone.call(number);
  return ua.sessions[ua.sessions.length - 1];
}

export function installSipPhoneFixture(): void {
  beforeEach(() => {
    usePhoneStore.setState({
      registered: false,
      connectionStatus: 'disconnected',
      audioInputDevice: 'default',
    });
    usePhoneStore.getState().resetCall();
    const track = new FakeTrack();
    micStream = { getTracks: () => [track], track };
    getUserMedia = vi.fn().mockResolvedValue(micStream);
    Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia }, configurable: true });
    contexts.length = 0;
    vi.stubGlobal(
      'AudioContext',
      class {
        currentTime = 0;
        destination = {};
        closed = false;
        osc = { stop: vi.fn(), connect: vi.fn(), start: vi.fn(), type: '', frequency: { value: 0 } };
        constructor() {
          contexts.push(this);
        }
        createGain() {
          const param = {
            value: 0,
            cancelScheduledValues: vi.fn(),
            setValueAtTime: vi.fn(),
            linearRampToValueAtTime: vi.fn(),
          };
          return { gain: param, connect: vi.fn() };
        }
        createOscillator() {
          return this.osc;
        }
        close() {
          this.closed = true;
          return Promise.resolve();
        }
      },
    );
    vi.stubGlobal('MediaStream', class {});
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
}

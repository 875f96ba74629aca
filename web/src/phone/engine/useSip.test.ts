import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSessionFields } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import { installHostStub } from '../../test/hostStub';
import { usePhoneStore } from './phoneStore';
import { decryptSipPassword } from './sipPassword';
import { KEY_MISMATCH_MESSAGE, SIP_WATCHDOG_DEAD_MS, SIP_WATCHDOG_INTERVAL_MS, useSip } from './useSip';

const { phones } = vi.hoisted(() => ({ phones: [] as FakePhoneShape[] }));

interface FakePhoneShape {
  config: Record<string, string>;
  connect: ReturnType<typeof vi.fn>;
  disconnect: ReturnType<typeof vi.fn>;
  forceRegister: ReturnType<typeof vi.fn>;
  call: ReturnType<typeof vi.fn>;
  wsOpen: boolean;
}

vi.mock('./SipPhone', () => {
  let next = 0;
  class FakeSipPhone {
    readonly id = `ua${++next}`;
    wsOpen = false;
    connect = vi.fn(async () => undefined);
    disconnect = vi.fn(async () => undefined);
    forceRegister = vi.fn();
    call = vi.fn(async () => undefined);
    answer = vi.fn(async () => undefined);
    setMuted = vi.fn();
    hold = vi.fn(async () => undefined);
    unhold = vi.fn(async () => undefined);
    mergeIntoConference = vi.fn(async () => {
      throw new Error('Conference not available');
    });
    constructor(readonly config: Record<string, string>) {
      phones.push(this as unknown as FakePhoneShape);
    }
    getId() {
      return this.id;
    }
    isConnected() {
      return this.wsOpen;
    }
  }
  return { SipPhone: FakeSipPhone };
});

vi.mock('./sipPassword', () => ({
  decryptSipPassword: vi.fn(async (encrypted: string, token: string) => `plain(${encrypted},${token})`),
}));

const decrypt = vi.mocked(decryptSipPassword);
let host: ReturnType<typeof installHostStub>;

function signIn(overrides: Record<string, string> = {}) {
  useSessionStore.setState({
    accessToken: 'tok-1',
    sipExtension: '1001',
    sipUsername: 'u1001',
    sipEncryptedPassword: 'wrapped-1',
    sipServer: 'wss://sip.example.com',
    sipDomain: 'sip.example.com',
    ...overrides,
  });
}

const flush = () => act(async () => undefined);
const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const lines = (event: string) => host.find(event).map((l) => l.message);

beforeEach(() => {
  host = installHostStub();
  phones.length = 0;
  decrypt.mockClear();
  useSessionStore.setState(defaultSessionFields());
  usePhoneStore.setState({ registered: false, connectionStatus: 'disconnected', held: false, muted: false });
  usePhoneStore.getState().resetCall();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('useSip connecting', () => {
  it('creates one user agent for two simultaneous connects, from the credentials, without logging the password', async () => {
    signIn();
    const { result } = renderHook(() => useSip());
    await act(async () => {
      await Promise.all([result.current.connect(), result.current.connect()]);
    });
    expect(phones).toHaveLength(1);
    expect(phones[0].config).toEqual({
      server: 'wss://sip.example.com',
      extension: '1001',
      username: 'u1001',
      password: 'plain(wrapped-1,tok-1)',
      displayName: '1001',
      domain: 'sip.example.com',
    });
    expect(phones[0].connect).toHaveBeenCalledTimes(1);
    await flush();
    expect(lines('sip_connect_already_in_progress')).toHaveLength(1);
    const created = lines('sip_creating_user_agent');
    expect(created).toHaveLength(1);
    expect(created[0]).toContain('"ua_id":"ua');
    expect(host.lines.some((l) => l.message.includes('plain('))).toBe(false);
  });

  it.each([['sipExtension'], ['sipEncryptedPassword'], ['sipServer'], ['accessToken']])(
    'refuses without %s and changes nothing',
    async (missing) => {
      signIn({ [missing]: '' });
      const { result } = renderHook(() => useSip());
      await expect(result.current.connect()).rejects.toThrow('Missing SIP credentials');
      expect(phones).toHaveLength(0);
      expect(usePhoneStore.getState().connectionStatus).toBe('disconnected');
    },
  );

  it('replaces the phone on each connect, unwrapping only a changed password, with the token of that moment', async () => {
    signIn();
    const { result } = renderHook(() => useSip());
    await act(() => result.current.connect());
    await act(() => result.current.connect());
    expect(decrypt).toHaveBeenCalledTimes(1);
    expect(phones).toHaveLength(2);
    expect(phones[0].disconnect).toHaveBeenCalledTimes(1);
    expect(phones[1].config.password).toBe('plain(wrapped-1,tok-1)');

    act(() => useSessionStore.setState({ accessToken: 'tok-2', sipEncryptedPassword: 'wrapped-2' }));
    await act(() => result.current.connect());
    expect(decrypt).toHaveBeenCalledTimes(2);
    expect(decrypt).toHaveBeenLastCalledWith('wrapped-2', 'tok-2');
    expect(phones[1].disconnect).toHaveBeenCalledTimes(1);
    expect(phones[2].config.password).toBe('plain(wrapped-2,tok-2)');
  });

  it('reports a password wrapped for another token as a key mismatch and leaves no phone', async () => {
    signIn();
    decrypt.mockRejectedValueOnce(new DOMException('The operation failed', 'OperationError'));
    decrypt.mockRejectedValueOnce(new Error('encrypted payload too short'));
    const { result } = renderHook(() => useSip());
    await expect(result.current.connect()).rejects.toThrow(KEY_MISMATCH_MESSAGE);
    expect(usePhoneStore.getState().connectionStatus).toBe('error');
    await expect(result.current.connect()).rejects.toThrow(/^encrypted payload too short$/);
    expect(phones).toHaveLength(0);
    // A failed unwrap is not cached: the next attempt tries again.
    await act(() => result.current.connect());
    expect(phones).toHaveLength(1);
  });

  it('creates no phone when its owner goes away while the password is being unwrapped', async () => {
    signIn();
    let release: (value: string) => void = () => undefined;
    decrypt.mockImplementationOnce(() => new Promise<string>((resolve) => (release = resolve)));
    const { result, unmount } = renderHook(() => useSip());
    const attempt = result.current.connect();
    await vi.waitFor(() => expect(decrypt).toHaveBeenCalled());
    unmount();
    release('secret');
    await attempt;
    expect(phones).toHaveLength(0);
    expect(usePhoneStore.getState().connectionStatus).toBe('disconnected');
  });

  it('lets the phone go on disconnect and when its owner unmounts', async () => {
    signIn();
    const { result, unmount } = renderHook(() => useSip());
    await act(() => result.current.connect());
    await act(() => result.current.disconnect());
    expect(phones[0].disconnect).toHaveBeenCalledTimes(1);
    await act(() => result.current.disconnect());
    expect(phones[0].disconnect).toHaveBeenCalledTimes(1);

    await act(() => result.current.connect());
    unmount();
    expect(phones[1].disconnect).toHaveBeenCalledTimes(1);
  });
});

describe('useSip recovery', () => {
  it('forces a REGISTER every tick while the socket is open, long after the registration was lost', async () => {
    vi.useFakeTimers();
    signIn();
    const { result } = renderHook(() => useSip());
    await act(() => result.current.connect());
    act(() => usePhoneStore.setState({ registered: true }));
    await tick(10 * 60000);
    phones[0].wsOpen = true;
    act(() => usePhoneStore.setState({ registered: false }));

    await tick(SIP_WATCHDOG_INTERVAL_MS - 1);
    expect(phones[0].forceRegister).not.toHaveBeenCalled();
    await tick(1);
    expect(phones[0].forceRegister).toHaveBeenCalledTimes(1);
    await tick(SIP_WATCHDOG_INTERVAL_MS);
    expect(phones[0].forceRegister).toHaveBeenCalledTimes(2);
    expect(lines('sip_watchdog_force_register')[0]).toContain('"dead_for_ms":660000');

    act(() => usePhoneStore.setState({ registered: true }));
    await tick(5 * SIP_WATCHDOG_INTERVAL_MS);
    expect(phones[0].forceRegister).toHaveBeenCalledTimes(2);
    expect(phones).toHaveLength(1);
  });

  it('rebuilds the user agent at most once every dead period while the socket is down', async () => {
    vi.useFakeTimers();
    signIn();
    const { result } = renderHook(() => useSip());
    await act(() => result.current.connect());
    await tick(SIP_WATCHDOG_DEAD_MS);
    expect(phones).toHaveLength(2);
    expect(phones[0].disconnect).toHaveBeenCalledTimes(1);
    await tick(SIP_WATCHDOG_INTERVAL_MS);
    expect(phones).toHaveLength(2);
    await tick(SIP_WATCHDOG_INTERVAL_MS);
    expect(phones).toHaveLength(3);
    expect(lines('sip_watchdog_recreating_ua')).toHaveLength(2);
  });

  it('logs a failed rebuild and runs no watchdog without credentials', async () => {
    vi.useFakeTimers();
    signIn({ accessToken: '' });
    renderHook(() => useSip());
    await tick(SIP_WATCHDOG_INTERVAL_MS);
    expect(lines('sip_watchdog_reconnect_failed')).toEqual([
      'sip_watchdog_reconnect_failed {"message":"Missing SIP credentials"}',
    ]);
    act(() => useSessionStore.setState({ sipServer: '' }));
    await tick(10 * SIP_WATCHDOG_INTERVAL_MS);
    expect(lines('sip_watchdog_reconnect_failed')).toHaveLength(1);
  });

  it('reconnects when the network returns unless registered', async () => {
    signIn();
    renderHook(() => useSip());
    act(() => usePhoneStore.setState({ registered: true }));
    act(() => void window.dispatchEvent(new Event('online')));
    await flush();
    expect(phones).toHaveLength(0);
    expect(lines('sip_network_online')).toHaveLength(1);

    act(() => usePhoneStore.setState({ registered: false }));
    act(() => void window.dispatchEvent(new Event('offline')));
    act(() => void window.dispatchEvent(new Event('online')));
    await flush();
    expect(phones).toHaveLength(1);
    expect(lines('sip_network_offline')).toHaveLength(1);
    expect(lines('sip_network_online_reconnecting')).toHaveLength(1);
  });
});

describe('useSip controls', () => {
  it('refuses calls without a registered phone and answers without a phone', async () => {
    signIn();
    const { result } = renderHook(() => useSip());
    await expect(result.current.call('1002')).rejects.toThrow('Not connected');
    await expect(result.current.answer()).rejects.toThrow('Not connected');
    await act(() => result.current.connect());
    await expect(result.current.call('1002')).rejects.toThrow('Not connected');
    expect(usePhoneStore.getState().callState).toBe('idle');
    act(() => usePhoneStore.setState({ registered: true }));
    await result.current.call('1002');
    expect(phones[0].call).toHaveBeenCalledWith('1002');
    expect(result.current.isConnected).toBe(true);
  });

  it('does nothing without a phone and forwards to the phone of the moment otherwise', async () => {
    signIn();
    const { result } = renderHook(() => useSip());
    await result.current.hangup();
    await result.current.hold();
    result.current.toggleMute();
    expect(result.current.getMicTrack()).toBeNull();
    await expect(result.current.transfer('1003')).resolves.toBeUndefined();

    await act(() => result.current.connect());
    const phone = phones[0] as unknown as Record<string, ReturnType<typeof vi.fn>>;
    act(() => usePhoneStore.setState({ muted: true, held: true }));
    result.current.toggleMute();
    await result.current.toggleHold();
    expect(phone.setMuted).toHaveBeenCalledWith(false);
    expect(phone.unhold).toHaveBeenCalledTimes(1);
    expect(result.current.isMuted).toBe(true);
    expect(result.current.isHeld).toBe(true);
    await expect(result.current.mergeIntoConference()).rejects.toThrow('Conference not available');
    await expect(result.current.transfer('1003')).rejects.toThrow('Transfer not available');
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandResponse, HubListener } from '../../realtime/coordinationClient';
import { usePhoneStore } from '../engine/phoneStore';
import type { SipControls } from '../engine/sipControls';
import { useTeamsPresenceStore } from '../engine/teamsPresenceStore';
import { startControlSession } from './controlSession';

type Sent = { command: string; params: Record<string, unknown> };

function harness(answer: (command: string) => CommandResponse = () => ({ success: true })) {
  const sent: Sent[] = [];
  const listeners = new Map<string, HubListener>();
  const sip = {
    hold: vi.fn(async () => undefined),
    call: vi.fn(async () => undefined),
  } as unknown as SipControls;
  const onUnsupported = vi.fn();
  const seq = { current: 0 };
  const deps = {
    sendCommand: vi.fn(async (command: string, params: Record<string, unknown>) => {
      sent.push({ command, params });
      return answer(command);
    }),
    on: (event: string, fn: HubListener) => void listeners.set(event, fn),
    off: (event: string, fn: HubListener) => {
      if (listeners.get(event) === fn) listeners.delete(event);
    },
    getSip: () => sip,
    seq,
    onUnsupported,
    focus: vi.fn(),
  };
  const states = () => sent.filter((s) => s.command === 'control.state').map((s) => s.params);
  const results = () => sent.filter((s) => s.command === 'control.result').map((s) => s.params);
  const emit = (event: string, data: unknown) => listeners.get(event)?.({ event, data });
  return { deps, sent, states, results, emit, listeners, sip, onUnsupported, seq };
}

beforeEach(() => {
  vi.useFakeTimers();
  usePhoneStore.setState({
    ...usePhoneStore.getState(),
    ...{ callState: 'idle', registered: true, muted: false },
  });
  useTeamsPresenceStore.setState({ teamsOnline: false });
});
afterEach(() => vi.useRealTimers());

describe('startControlSession', () => {
  it('publishes at once, then the first change of a burst 150 ms after it, carrying the whole burst', async () => {
    const h = harness();
    const stop = startControlSession(h.deps);
    expect(h.states()).toHaveLength(1);
    expect(h.states()[0].seq).toBe(1);

    usePhoneStore.setState({ callState: 'ringing', remoteNumber: '1003' });
    await vi.advanceTimersByTimeAsync(50);
    usePhoneStore.setState({ remoteName: 'Beatriz Lima' });
    await vi.advanceTimersByTimeAsync(99);
    expect(h.states()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.states()).toHaveLength(2);
    expect(h.states()[1]).toMatchObject({ seq: 2, call_state: 'ringing', remote_name: 'Beatriz Lima' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.states()).toHaveLength(2);
    stop();
  });

  it('a device change sends nothing and keeps the counter; the heartbeat and "sync" always send', async () => {
    const h = harness();
    const stop = startControlSession(h.deps);
    usePhoneStore.setState({ audioInputDevice: 'mic-2' });
    await vi.advanceTimersByTimeAsync(200);
    expect(h.states()).toHaveLength(1);
    expect(h.seq.current).toBe(1);

    await vi.advanceTimersByTimeAsync(30_000);
    expect(h.states().map((s) => s.seq)).toEqual([1, 2]);
    expect(h.states()[1].sent_at).not.toBe(h.states()[0].sent_at);

    h.emit('control.request', { request_id: 'r1', action: 'sync' });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.states().map((s) => s.seq)).toEqual([1, 2, 3]);
    expect(h.results()).toEqual([{ request_id: 'r1', ok: true }]);
    stop();
  });

  it('a later session goes on from the last counter and publishes at once', async () => {
    const h = harness();
    startControlSession(h.deps)();
    const again = startControlSession(h.deps);
    expect(h.states().map((s) => s.seq)).toEqual([1, 2]);
    again();
  });

  it('answers every request with an id and an action exactly once, and ignores the others', async () => {
    const h = harness();
    const stop = startControlSession(h.deps);
    vi.mocked(h.sip.hold).mockRejectedValueOnce(new Error('Not connected'));
    h.emit('control.request', { action: 'hold' });
    h.emit('control.request', { request_id: 'x' });
    h.emit('control.request', { request_id: 'h1', action: 'hold' });
    h.emit('control.request', { request_id: 'c1', action: 'call', destination: '1003' });
    usePhoneStore.setState({ callState: 'ringing' });
    h.emit('control.request', { request_id: 'c2', action: 'call', destination: '1004' });
    h.emit('control.request', { request_id: 7, action: 'warp' });
    await vi.advanceTimersByTimeAsync(0);
    // Results leave in the order the operations end, each matched by its id.
    expect(h.results()).toHaveLength(4);
    expect(h.results()).toEqual(
      expect.arrayContaining([
        { request_id: 'h1', ok: false, error: 'O ramal do Quilmo Desktop não está registrado' },
        { request_id: 'c1', ok: true },
        { request_id: 'c2', ok: false, error: 'Já existe uma chamada em andamento' },
        { request_id: 7, ok: false, error: 'Ação desconhecida: warp' },
      ]),
    );
    expect(h.sip.call).toHaveBeenCalledTimes(1);
    stop();
  });

  it('mirrors the companion presence while active and drops it at the end', () => {
    const h = harness();
    const stop = startControlSession(h.deps);
    h.emit('control.presence', { teams_online: true });
    expect(useTeamsPresenceStore.getState().teamsOnline).toBe(true);
    h.emit('control.presence', { teams_online: 'yes' });
    expect(useTeamsPresenceStore.getState().teamsOnline).toBe(true);
    stop();
    expect(useTeamsPresenceStore.getState().teamsOnline).toBe(false);
    expect(h.listeners.size).toBe(0);
  });

  it.each([
    ['Unknown Command: control.state', true],
    ['unknown command', true],
    ['rate limited', false],
  ])('an answer of success false with "%s" marks the channel unsupported: %s', async (error, marked) => {
    const h = harness((command) =>
      command === 'control.state' ? { success: false, error } : { success: true },
    );
    const stop = startControlSession(h.deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.onUnsupported).toHaveBeenCalledTimes(marked ? 1 : 0);
    stop();
  });
});

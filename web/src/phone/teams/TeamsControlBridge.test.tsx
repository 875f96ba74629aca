import { act, render } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import type { HubListener } from '../../realtime/coordinationClient';
import { useSessionStore } from '../../session/sessionStore';
import type { SipControls } from '../engine/sipControls';
import { useTeamsPresenceStore } from '../engine/teamsPresenceStore';

const api = vi.hoisted(() => ({ controlToken: vi.fn() }));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));

import { TeamsControlBridge } from './TeamsControlBridge';

function hub(stateAnswer: { success: boolean; error?: string } = { success: true }) {
  const listeners = new Map<string, HubListener>();
  const commands: string[] = [];
  const value: CoordinationContextValue = {
    connected: false,
    subscribe: vi.fn(),
    unsubscribe: vi.fn(),
    on: (e, fn) => void listeners.set(e, fn),
    off: (e) => void listeners.delete(e),
    sendCommand: vi.fn(async (command: string) => {
      commands.push(command);
      return command === 'control.state' ? stateAnswer : { success: true };
    }),
  };
  return { value, listeners, commands };
}

const sip = {} as SipControls;
const flush = () => act(async () => undefined);

beforeEach(() => {
  vi.clearAllMocks();
  useSessionStore.setState({ teamsAllowed: false });
  useTeamsPresenceStore.setState({ teamsOnline: false });
});

function mount(h: ReturnType<typeof hub>) {
  const view = render(
    <CoordinationContext.Provider value={h.value}>
      <TeamsControlBridge sip={sip} />
    </CoordinationContext.Provider>,
  );
  const connect = async (connected: boolean) => {
    h.value = { ...h.value, connected };
    view.rerender(
      <CoordinationContext.Provider value={h.value}>
        <TeamsControlBridge sip={sip} />
      </CoordinationContext.Provider>,
    );
    await flush();
  };
  return { connect, view };
}

describe('TeamsControlBridge', () => {
  it('a granted token on a connection activates it; TEAMS_DISABLED later turns it off and unsubscribes', async () => {
    api.controlToken.mockResolvedValueOnce({ success: true, data: { control_token: 'abc' } });
    const h = hub();
    const { connect } = mount(h);
    await connect(true);
    expect(useSessionStore.getState().teamsAllowed).toBe(true);
    expect(h.value.subscribe).toHaveBeenCalledWith(['control.request', 'control.presence']);
    expect(h.commands).toEqual(['control.state']);
    expect(h.listeners.has('control.request')).toBe(true);

    await connect(false);
    expect(h.listeners.size).toBe(0);
    api.controlToken.mockResolvedValueOnce({ success: false, error: { code: 'TEAMS_DISABLED' } });
    await connect(true);
    expect(useSessionStore.getState().teamsAllowed).toBe(false);
    expect(h.value.unsubscribe).toHaveBeenCalledWith(['control.request', 'control.presence']);
    expect(h.listeners.size).toBe(0);
    // The first connection's state, and the one the stored permission allowed before the answer came.
    expect(h.commands).toEqual(['control.state', 'control.state']);
  });

  it('other failures of the token call keep the stored permission', async () => {
    useSessionStore.setState({ teamsAllowed: true });
    api.controlToken.mockRejectedValueOnce(new Error('Network Error'));
    const h = hub();
    const { connect } = mount(h);
    await connect(true);
    expect(useSessionStore.getState().teamsAllowed).toBe(true);
    expect(h.listeners.has('control.request')).toBe(true);
  });

  it('an unknown "control.state" silences it until the next connection', async () => {
    useSessionStore.setState({ teamsAllowed: true });
    api.controlToken.mockResolvedValue({ success: true, data: { control_token: 'abc' } });
    const h = hub({ success: false, error: 'Unknown command' });
    const { connect } = mount(h);
    await connect(true);
    h.listeners.get('control.presence')?.({ event: 'control.presence', data: { teams_online: true } });
    await flush();
    expect(h.listeners.size).toBe(0);
    expect(useTeamsPresenceStore.getState().teamsOnline).toBe(false);

    await connect(false);
    await connect(true);
    expect(h.commands).toEqual(['control.state', 'control.state']);
  });
});

import { act, cleanup, render } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import type { HubListener } from '../../realtime/coordinationClient';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import { installHostStub } from '../../test/hostStub';
import { useAgentPageTabStore } from './agentPageTabStore';
import { LiveTranscriptBridge } from './LiveTranscriptBridge';
import { useTranscriptStore } from './transcriptStore';
import { clearTranscriptWatches, watchTranscript } from './watchRegistry';

installHostStub();

let listeners: HubListener[] = [];
const hub = {
  connected: true,
  on: vi.fn((_name: string, l: HubListener) => listeners.push(l)),
  off: vi.fn((_name: string, l: HubListener) => (listeners = listeners.filter((x) => x !== l))),
  subscribe: vi.fn(),
  unsubscribe: vi.fn(),
  sendCommand: vi.fn(),
} as unknown as CoordinationContextValue;

const paths: string[] = [];
function Where() {
  paths.push(useLocation().pathname);
  return null;
}

function mount() {
  return render(
    <MemoryRouter initialEntries={['/']}>
      <CoordinationContext.Provider value={hub}>
        <LiveTranscriptBridge />
        <Where />
      </CoordinationContext.Provider>
    </MemoryRouter>,
  );
}

const push = (event: string, data: Record<string, unknown>) =>
  act(() => listeners.forEach((l) => l({ event, data })));
const navigations = () => paths.filter((p, i) => p === '/agent' && paths[i - 1] !== '/agent').length;

beforeEach(() => {
  listeners = [];
  paths.length = 0;
  vi.clearAllMocks();
  clearTranscriptWatches();
  useTranscriptStore.getState().reset();
  useAgentPageTabStore.setState({ tab: 'painel' });
  useSessionStore.setState({ features: ['agent'] });
  usePhoneStore.setState({ callState: 'connected', queueLabel: 'Suporte' });
});
afterEach(() => cleanup());

describe('LiveTranscriptBridge', () => {
  it('one subscription per connection; a new call navigates an agent once and patches the queue label', () => {
    mount();
    expect(hub.subscribe).toHaveBeenCalledTimes(1);
    expect(hub.subscribe).toHaveBeenCalledWith(['transcript.*']);
    push('transcript.started', { linked_id: 'a' });
    expect(useTranscriptStore.getState().session).toMatchObject({ linkedId: 'a', queueLabel: 'Suporte' });
    expect(useAgentPageTabStore.getState().tab).toBe('atendimento');
    expect(navigations()).toBe(1);
    // The same call starting again: emptied, but no second navigation nor label.
    act(() => useAgentPageTabStore.setState({ tab: 'painel' }));
    push('transcript.started', { linked_id: 'a' });
    expect(useTranscriptStore.getState().session?.queueLabel).toBe('');
    expect(useAgentPageTabStore.getState().tab).toBe('painel');
    push('transcript.segment', { linked_id: 'a', seq: 1, text: 'Oi' });
    expect(navigations()).toBe(1);
  });

  it('nobody is navigated for show_to_agent false, nor a user without "agent"', () => {
    mount();
    push('transcript.started', { linked_id: 'a', show_to_agent: false });
    expect(navigations()).toBe(0);
    useSessionStore.setState({ features: ['softphone'] });
    push('transcript.started', { linked_id: 'b' });
    expect(navigations()).toBe(0);
    expect(useTranscriptStore.getState()).toMatchObject({
      open: true,
      session: { linkedId: 'b', queueLabel: 'Suporte' },
    });
  });

  it('an ended session is dropped when the next call starts; a live one is kept', () => {
    mount();
    push('transcript.started', { linked_id: 'a' });
    act(() => usePhoneStore.setState({ callState: 'idle' }));
    act(() => usePhoneStore.setState({ callState: 'ringing' }));
    expect(useTranscriptStore.getState().session).not.toBeNull();
    push('transcript.ended', { linked_id: 'a', reason: 'hangup' });
    act(() => usePhoneStore.setState({ callState: 'idle' }));
    expect(useTranscriptStore.getState().session).not.toBeNull();
    act(() => usePhoneStore.setState({ callState: 'calling' }));
    expect(useTranscriptStore.getState().session).toBeNull();
  });

  it('leaves watched agents and calls to the watch panel, unless they are the held call', () => {
    mount();
    const stop = watchTranscript({ agentNumber: '2011' });
    const stopLinked = watchTranscript({ linkedId: 'w2' });
    push('transcript.started', { linked_id: 'w1', agent_number: '2011' });
    push('transcript.segment', { linked_id: 'w2', seq: 1, text: 'x' });
    expect(useTranscriptStore.getState().session).toBeNull();
    expect(navigations()).toBe(0);
    push('transcript.started', { linked_id: 'own', agent_number: '2001' });
    push('transcript.segment', { linked_id: 'own', agent_number: '2011', seq: 1, text: 'mine' });
    expect(useTranscriptStore.getState().session?.segments).toHaveLength(1);
    stop();
    stopLinked();
    push('transcript.started', { linked_id: 'w1', agent_number: '2011' });
    expect(useTranscriptStore.getState().session?.linkedId).toBe('w1');
  });

  it('unsubscribes when the hub drops and resets at unmount', () => {
    const { unmount } = mount();
    push('transcript.started', { linked_id: 'a' });
    unmount();
    expect(hub.unsubscribe).toHaveBeenCalledWith(['transcript.*']);
    expect(listeners).toHaveLength(0);
    expect(useTranscriptStore.getState().session).toBeNull();
  });
});

import { describe, expect, it } from 'vitest';
import { agentStatusDisplay, type AgentStatusInputs } from './agentStatusDisplay';

const SINCE = '2026-03-02T12:00:00.000Z';
const base: AgentStatusInputs = {
  state: 'available',
  activity: null,
  pauseReason: '',
  startedAt: SINCE,
  callState: 'idle',
};

describe('agentStatusDisplay', () => {
  it.each<[string, Partial<AgentStatusInputs>, ReturnType<typeof agentStatusDisplay>]>([
    [
      'logged out',
      { state: 'logged_out' },
      { kind: 'logged_out', label: 'Deslogado', since: null, pauseReason: '' },
    ],
    ['not loaded yet', { state: 'loading' }, null],
    ['not an agent on the server', { state: 'no_agent', activity: 'available' }, null],
    ['available', {}, { kind: 'available', label: 'Disponível', since: SINCE, pauseReason: '' }],
    [
      'paused with a reason',
      { state: 'paused', pauseReason: 'Almoço' },
      { kind: 'paused', label: 'Em pausa · Almoço', since: SINCE, pauseReason: 'Almoço' },
    ],
    [
      'paused without a reason',
      { state: 'paused' },
      { kind: 'paused', label: 'Em pausa', since: SINCE, pauseReason: '' },
    ],
    [
      'server available, softphone ringing: the phone wins and the time goes',
      { activity: 'available', callState: 'ringing' },
      { kind: 'ringing', label: 'Chamando', since: null, pauseReason: '' },
    ],
    [
      'server paused, softphone placing a call',
      { state: 'paused', activity: 'paused', pauseReason: 'Pausa', callState: 'calling' },
      { kind: 'in_call', label: 'Conversando', since: null, pauseReason: 'Pausa' },
    ],
    [
      'server already reports the call: its time stands',
      { activity: 'in_call', callState: 'connected' },
      { kind: 'in_call', label: 'Conversando', since: SINCE, pauseReason: '' },
    ],
    [
      'server ringing while the phone is idle',
      { activity: 'ringing' },
      { kind: 'ringing', label: 'Chamando', since: SINCE, pauseReason: '' },
    ],
    [
      'no server activity, phone connecting',
      { callState: 'connecting' },
      { kind: 'in_call', label: 'Conversando', since: null, pauseReason: '' },
    ],
    [
      'an activity word the UI does not know falls back to the queue state',
      { state: 'paused', activity: 'wrap_up', pauseReason: 'Café' },
      { kind: 'paused', label: 'Em pausa · Café', since: SINCE, pauseReason: 'Café' },
    ],
  ])('%s', (_name, input, expected) => {
    expect(agentStatusDisplay({ ...base, ...input })).toEqual(expected);
  });
});

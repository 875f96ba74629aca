import { describe, expect, it } from 'vitest';
import {
  closedByLabel,
  closeReasonLabel,
  isThreadStart,
  messagesOfSession,
  sessionAssigneeLabel,
  sessionOfMessage,
  sessionStatusLabel,
  sessionTimeRange,
} from './sessions';
import type { ChatMessage, ChatSession } from '../../session/records/chat';
import { inTimeZone } from '../../test/timeZone';

inTimeZone('America/Sao_Paulo');

const session = (extra: Partial<ChatSession>): ChatSession => ({
  id: 10,
  conversation_id: 1,
  status: 'closed',
  created_at: '2026-03-10T12:00:00.000Z',
  ...extra,
});

const msg = (id: number, created_at: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  conversation_id: 1,
  content: `m${id}`,
  message_type: 'text',
  created_at,
  ...extra,
});

describe('session texts', () => {
  it.each([
    [{ status: 'bot' }, 'No bot'],
    [{ status: 'offered' }, 'Na fila'],
    [{ status: 'assigned' }, 'Em atendimento'],
    [{ status: 'hubspot' }, 'Na caixa de entrada do HubSpot'],
    [{ closed_by: 'timeout', bot_end_reason: 'no_match' }, 'Sem resposta válida'],
    [{ closed_by: 'timeout' }, 'Tempo esgotado'],
    [{ closed_by: 'bot', bot_end_reason: 'handoff_hubspot' }, 'Enviado à caixa de entrada do HubSpot'],
    [{ closed_by: 'agent', bot_end_reason: 'no_match' }, 'Encerrado pelo agente'],
    [{ closed_by: 'martians' }, 'Encerrado'],
    [{ closed_by: 'constructor' }, 'Encerrado'],
    [{}, 'Encerrado'],
  ])('status label of %o is %s', (extra, label) => {
    expect(sessionStatusLabel(session(extra))).toBe(label);
  });

  it.each([
    [{ inbox: 'hubspot', agent_number: '900' }, 'HubSpot'],
    [{ agent_number: '900', queue_name: 'Vendas' }, 'Agente 900'],
    [{ queue_name: 'Vendas', queue_id: 3 }, 'Fila Vendas'],
    [{ queue_id: 3, assigned_extension_id: 5 }, 'Fila'],
    [{ assigned_extension_id: 5 }, 'Agente'],
    [{}, 'Bot'],
  ])('assignee label of %o is %s', (extra, label) => {
    expect(sessionAssigneeLabel(session(extra))).toBe(label);
  });

  it('shows the day and both clock times, or the start of a running session', () => {
    const now = Date.parse('2026-03-10T20:00:00.000Z');
    const closed = session({ created_at: '2026-03-10T17:02:00Z', closed_at: '2026-03-10T17:35:00Z' });
    expect(sessionTimeRange(closed, now)).toBe('Hoje 14:02–14:35');
    expect(sessionTimeRange(session({ created_at: '2026-03-09T12:10:00Z', closed_at: null }), now)).toBe(
      'Ontem desde 09:10',
    );
  });

  it('labels close reasons and closers, showing unknown reasons as they come', () => {
    expect(closeReasonLabel('no_response')).toBe('Cliente não respondeu');
    expect(closeReasonLabel('custom_reason')).toBe('custom_reason');
    expect(closeReasonLabel('')).toBe('');
    expect(closedByLabel(session({ closed_by: 'supervisor' }))).toBe('Encerrado pelo supervisor');
    expect(closedByLabel(session({ closed_by: 'martians' }))).toBe('Encerrado');
    expect(closedByLabel(session({}))).toBe('');
  });
});

describe('messages and sessions', () => {
  // Newest first, as the server lists them.
  const current = session({
    id: 12,
    created_at: '2026-03-10T12:00:00.000Z',
    closed_at: '2026-03-10T12:30:00.000Z',
  });
  const earlier = session({
    id: 11,
    created_at: '2026-03-10T10:00:00.000Z',
    closed_at: '2026-03-10T10:30:00.000Z',
  });
  const sessions = [current, earlier];

  it('matches untied messages by time with one second of slack on both ends', () => {
    const list = [
      msg(1, '2026-03-10T09:59:58.800Z'), // 1200 ms before the start
      msg(2, '2026-03-10T09:59:59.200Z'), // 800 ms before
      msg(3, '2026-03-10T10:30:01.000Z'), // exactly at end + slack
      msg(4, '2026-03-10T10:30:01.001Z'),
    ];
    expect(messagesOfSession(list, earlier).map((m) => m.id)).toEqual([2, 3]);
  });

  it('never shows a message tied to one session in another, whatever its time', () => {
    const tied = msg(5, '2026-03-10T10:10:00.000Z', { session_id: 12 });
    expect(messagesOfSession([tied], earlier)).toEqual([]);
    expect(messagesOfSession([tied], current)).toEqual([tied]);
    expect(sessionOfMessage(tied, sessions)).toBe(12);
  });

  it('keeps the current session open-ended: later messages and pending copies stay in it', () => {
    const late = msg(6, '2026-03-10T15:00:00.000Z');
    const pending = msg(-1773150000000, '2026-03-10T15:01:00.000Z');
    expect(messagesOfSession([late, pending], current)).toEqual([]);
    expect(messagesOfSession([late, pending], current, true)).toEqual([late, pending]);
    expect(sessionOfMessage(late, sessions)).toBe(12);
    expect(sessionOfMessage(msg(7, '2026-03-10T10:15:00.000Z'), sessions)).toBe(11);
    expect(sessionOfMessage(msg(8, '2026-03-10T11:00:00.000Z'), sessions)).toBeNull();
  });

  it('tells whether the start of the shown thread is loaded', () => {
    const list = [msg(40, '2026-03-10T12:05:00Z'), msg(-5, '2026-03-10T12:06:00Z')];
    expect(isThreadStart(list, current, false)).toBe(true);
    expect(isThreadStart(list, null, true)).toBe(false);
    expect(isThreadStart([msg(-5, '2026-03-10T12:06:00Z')], current, true)).toBe(false);
    expect(isThreadStart(list, current, true)).toBe(false);
    expect(isThreadStart([...list, msg(30, '2026-03-10T11:59:58.000Z')], current, true)).toBe(true);
    expect(isThreadStart([msg(30, '2026-03-10T13:00:00Z', { session_id: 11 })], current, true)).toBe(true);
    expect(isThreadStart([msg(30, '2026-03-10T09:00:00Z', { session_id: 12 })], current, true)).toBe(false);
  });
});

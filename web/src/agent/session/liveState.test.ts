import { beforeEach, describe, expect, it } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { noteServerTimestamp, resetServerClock } from '../../session/serverClock';
import {
  EMPTY_QUEUE_STATS,
  parseAgentLiveState,
  parseQueueStats,
  queueStatsFor,
  queueStatsMemo,
  rosterKey,
  teamTokenDue,
  toCount,
} from './liveState';
import { createSessionMemo } from './sessionMemo';

beforeEach(() => resetServerClock());

describe('counts and queue statistics', () => {
  it.each([
    [2.5, 3],
    [2.49, 2],
    [-4, 0],
    ['7', 0],
    [undefined, 0],
    [null, 0],
    [Infinity, 0],
    [NaN, 0],
    [12, 12],
  ])('toCount(%s) = %s', (value, expected) => expect(toCount(value)).toBe(expected));

  it('parses each queue, keeping the optional fields only when sent', () => {
    // The hub runs 2 s behind this machine: joined_at moves onto the local clock.
    noteServerTimestamp('2026-03-02T12:00:00.000Z', Date.parse('2026-03-02T12:00:02.000Z'));
    const map = parseQueueStats({
      '8001': {
        total: 10.4,
        answered: 7,
        abandoned: 2,
        avg_wait_sec: 12.6,
        avg_service_sec: '90',
        waiting: 1,
        in_service: -1,
        avg_abandon_sec: null,
        callers: [
          { position: 1, caller_id: 11987654321, caller_name: ' Maria ', joined_at: '2026-03-02T11:59:00Z' },
          { position: 2, caller_id: '2133334444', caller_name: '<Anonymous>' },
        ],
      },
      '8002': 'broken',
    });
    expect(map['8001']).toEqual({
      total: 10,
      answered: 7,
      abandoned: 2,
      avg_wait_sec: 13,
      avg_service_sec: 0,
      waiting: 1,
      in_service: 0,
      avg_abandon_sec: 0,
      callers: [
        { position: 1, callerId: '11987654321', callerName: 'Maria', joinedAt: '2026-03-02T11:59:02.000Z' },
        { position: 2, callerId: '2133334444', callerName: '', joinedAt: null },
      ],
    });
    expect(map['8002']).toEqual(EMPTY_QUEUE_STATS);
    expect('avg_abandon_sec' in map['8002']).toBe(false);
  });

  it('a queue missing from the map reads as zeros, no map as null', () => {
    const map = parseQueueStats({ '8001': { total: 1 } });
    expect(queueStatsFor(map, 8001)?.total).toBe(1);
    expect(queueStatsFor(map, '8002')).toBe(EMPTY_QUEUE_STATS);
    expect(queueStatsFor(null, '8001')).toBeNull();
    expect(parseQueueStats(['x'])).toEqual({});
  });
});

describe('agent live state', () => {
  it.each([
    [{ state: 'logged_out' }, null],
    [{ state: 'wrapup' }, null],
    [null, null],
    [
      {
        agent_number: '2011',
        state: 'paused',
        pause_reason: 'Café',
        state_since: '2026-03-02T12:00:00Z',
        extension_number: 1020,
        logged_in_at: 'x',
        chats_active: 1,
        chats_capacity: '3',
      },
      {
        state: 'paused',
        pauseReason: 'Café',
        stateSince: '2026-03-02T12:00:00.000Z',
        extensionNumber: '1020',
        loggedInAt: null,
        chatsActive: 1,
      },
    ],
    [
      { state: 'in_call' },
      { state: 'in_call', pauseReason: '', stateSince: null, extensionNumber: '', loggedInAt: null },
    ],
  ])('%j', (record, expected) => expect(parseAgentLiveState(record)).toEqual(expected));
});

describe('roster change test', () => {
  it('keys on queues and agents only', () => {
    const agents = [
      { agent_number: '2001', name: 'Ana', extension_number: '1001', queues: ['8001'], is_me: true },
    ];
    expect(rosterKey([{ queue_number: '8001' }], agents)).toBe(
      rosterKey([{ queue_number: '8001' }], [...agents]),
    );
    expect(rosterKey([], agents)).not.toBe(rosterKey([], [{ ...agents[0], name: 'Ana S.' }]));
  });

  const now = Date.parse('2026-03-02T12:00:00Z');
  it.each([
    [0, true],
    [now + 5 * 60_000, true],
    [now + 9 * 60_000 + 59_000, true],
    [now + 10 * 60_000, false],
    [now + 20 * 60_000, false],
    [now - 1, true],
  ])('a token expiring at %s is due: %s', (expiresAt, due) => expect(teamTokenDue(expiresAt, now)).toBe(due));
});

describe('session memo', () => {
  it('offers what was written to the same server, user and agent number only', () => {
    const memo = createSessionMemo<number>();
    useSessionStore.setState({ apiBaseUrl: 'https://a', userEmail: 'ana@x', agentNumber: '2001' });
    expect(memo.read()).toBeNull();
    memo.write(1);
    expect(memo.read()).toBe(1);
    useSessionStore.setState({ accessToken: 'renewed' });
    expect(memo.read()).toBe(1);
    for (const change of [
      { userEmail: 'bia@x' },
      { agentNumber: '2003' },
      { agentNumber: null },
      { apiBaseUrl: 'https://b' },
    ]) {
      useSessionStore.setState({
        apiBaseUrl: 'https://a',
        userEmail: 'ana@x',
        agentNumber: '2001',
        ...change,
      });
      expect(memo.read()).toBeNull();
    }
    useSessionStore.setState({ apiBaseUrl: 'https://a', userEmail: 'ana@x', agentNumber: '2001' });
    expect(memo.read()).toBe(1);
    expect(queueStatsMemo.read()).toBeNull();
  });
});

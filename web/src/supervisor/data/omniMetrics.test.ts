import { describe, expect, it } from 'vitest';
import { dashboardFixture } from './dashboardFixture';
import { botMetrics, chatMetrics, chatQueueRows, tanduBreakdown, tanduTotals } from './omniMetrics';

const chatLive = (waiting: number, agentsOnline: number) => ({
  queueId: 0,
  queueName: 'Ao vivo',
  waiting,
  active: 1,
  agentsOnline,
  closedToday: 4,
  longestWaitSec: 30,
});

describe('chatMetrics', () => {
  const scope = {
    chatQueues: [
      { queue_id: 7, queue_name: 'Zap' },
      { queue_id: 8, queue_name: '' },
    ],
  };

  it('takes “now” from the live entry and the day from the poll', () => {
    const data = dashboardFixture({
      ...scope,
      chatLive: { '7': chatLive(2, 3) },
      chat: {
        queues: [
          { queue_id: 7, waiting_now: 9, received: 20, answered: 10, unanswered: 5, in_sla: 8 },
          { queue_id: 8, waiting_now: 1, active_now: 2, longest_wait_sec: 90, received: 5 },
        ],
      },
    });
    const both = chatMetrics(data, [7, 8]);
    expect(both).toMatchObject({
      waitingNow: 3,
      longestWait: 90,
      agentsOnline: 3,
      closedToday: 4,
      received: 25,
    });
    expect(both.answerRate).toBeCloseTo((10 * 100) / 15, 6);
    expect(chatMetrics(data, [7]).sl).toBe(80);
    const pollOnly = chatMetrics(dashboardFixture({ ...scope, chat: data.chat }), [8]);
    expect(pollOnly.waitingNow).toBe(1);
    expect(pollOnly.agentsOnline).toBeNaN();
    expect(pollOnly.closedToday).toBeNaN();
  });

  it('averages times over the answered chats of the rows that report them', () => {
    const data = dashboardFixture({
      ...scope,
      chat: {
        queues: [
          { queue_id: 7, answered: 10 },
          { queue_id: 8, answered: 10, tme: 60, first_reply_avg: 60, tma: 120 },
        ],
      },
    });
    expect(chatMetrics(data, [7, 8])).toMatchObject({ tme: 60, firstReplyAvg: 60, tma: 120 });
    expect(chatMetrics(data, [7]).tme).toBeNaN();
  });

  it('names rows from the scope, then the live feed, then the id', () => {
    const data = dashboardFixture({ ...scope, chatLive: { '8': chatLive(0, 0) } });
    expect(chatQueueRows(data, [7, 8, 9]).map((r) => r.name)).toEqual(['Zap', 'Ao vivo', 'Fila 9']);
  });
});

describe('botMetrics', () => {
  it('mixes live and polled flows for “now” and needs finished conversations for rates', () => {
    const data = dashboardFixture({
      bots: [
        { flow_id: 11, flow_name: 'Triagem' },
        { flow_id: 12, flow_name: 'Segunda via' },
      ],
      botLive: { '11': { flowId: 11, flowName: 'Triagem', talking: 2, longestSec: 50, avgSec: 30 } },
      botsToday: {
        bots: [
          { bot_id: 12, in_bot_now: 2, longest_bot_sec: 80, received: 10, in_bot: 10, resolved: 0 },
          { bot_id: 11, received: 6, in_bot: 2, resolved: 3, transferred: 1, bot_time_avg: 40 },
        ],
      },
    });
    const m = botMetrics(data, [11, 12]);
    expect(m).toMatchObject({ talkingNow: 4, avgInBot: 15, longestInBot: 80, received: 16, inBotToday: 12 });
    expect(m.resolvedRate).toBe(75);
    expect(m.botTimeAvg).toBe(40);
    expect(botMetrics(data, [12]).resolvedRate).toBeNaN();
  });
});

describe('Tandu', () => {
  it('derives the day’s shares and names the breakdown rows', () => {
    const totals = tanduTotals({
      totals: {
        analyzed: 4,
        avg_score: null,
        satisfied: 2,
        neutral: 1,
        dissatisfied: 1,
        checklist_items: 10,
        checklist_failed: 2,
        talk_seconds: 400,
      },
    });
    expect(totals).toMatchObject({ analyzed: 4, satisfiedPct: 50, checklistOkPct: 80, talkAvg: 100 });
    expect(totals.avgScore).toBeNaN();
    expect(tanduTotals(null).analyzed).toBeNaN();
    const rows = tanduBreakdown(
      {
        by_subject: [
          { type: 'extension', ref: { id: 1, number: '2001' }, moods: 2, satisfied: 1 },
          { type: 'agent', ref: { id: 2 } },
        ],
      },
      'subject',
    );
    expect(rows.map((r) => [r.key, r.name])).toEqual([
      ['extension:1', 'Ramal 2001'],
      ['agent:2', '—'],
    ]);
    expect(rows[0].v.satisfiedPct).toBe(50);
    expect(rows[0].v.alertsOpen).toBeNaN();
    expect(tanduBreakdown({ by_subject: [] }, 'ring_group')).toEqual([]);
  });
});

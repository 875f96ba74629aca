import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import type { AgentLiveState } from '../../agent/session/liveState';
import { dashboardFixture, queueStatsFixture } from './dashboardFixture';
import type { DashboardData } from './dashboardTypes';
import { agentDayStats } from './agentDayStats';
import {
  agentAdherence,
  agentsOfQueues,
  countAgentStates,
  agentLiveOf,
  elapsedSeconds,
  widgetAgents,
  widgetQueueNumbers,
  widgetQueuesTitle,
} from './metrics';
import { historySeries, hourlyCalls, queueMetrics, reportQueueExtras, waitBandCounts } from './queueMetrics';
import { agentSurveyMetrics, mergeSurveyMetrics, surveyBreakdown } from './surveyMetrics';

inTimeZone('America/Sao_Paulo');

const liveStats = queueStatsFixture;
const state = (
  s: AgentLiveState['state'],
  since: string | null = null,
  extra: Partial<AgentLiveState> = {},
) => ({
  state: s,
  stateSince: since,
  pauseReason: '',
  extensionNumber: '',
  loggedInAt: null,
  ...extra,
});
const todayRow = (fields: Record<string, unknown>) => ({ queue_number: '300', ...fields });

describe('queueMetrics', () => {
  it.each([
    ['live above polled', 123, 123],
    ['live below polled', 110, 120],
  ])('counts take the larger source: %s', (_n, liveAnswered, expected) => {
    const data = dashboardFixture({
      today: {
        queues: [todayRow({ total: 130, answered: 120, abandoned: 5, timeout: 3, avg_wait_sec: 10 })],
      },
      live: { '300': liveStats({ total: 125, answered: liveAnswered, abandoned: 7, avg_wait_sec: 50 }) },
    });
    const m = queueMetrics(data, ['300']);
    expect(m.answered).toBe(expected);
    expect(m.lost).toBe(8);
    expect(m.tme).toBe(10); // polled averages first, whatever the live count
  });

  it('falls back to the live averages, and is 0 rather than NaN with no answered call', () => {
    const liveOnly = dashboardFixture({
      live: { '300': liveStats({ answered: 2, avg_wait_sec: 30, avg_service_sec: 90 }) },
    });
    expect(queueMetrics(liveOnly, ['300'])).toMatchObject({ tme: 30, tma: 90, answeredInSla: 0 });
    expect(queueMetrics(liveOnly, ['300']).sl).toBeNaN();
    const none = queueMetrics(dashboardFixture(), ['300']);
    expect(none).toMatchObject({ tme: 0, tma: 0, total: 0, waiting: 0 });
    expect(none.waitMax).toBeNaN();
    expect(none.answeredPct).toBeNaN();
  });

  it('weights the polled averages by answered calls and takes the service level over its base', () => {
    const data = dashboardFixture({
      today: {
        queues: [
          todayRow({
            answered: 10,
            avg_wait_sec: 10,
            avg_talk_sec: 100,
            answered_in_sla: 8,
            max_wait_sec: 40,
          }),
          {
            queue_number: '301',
            answered: 30,
            avg_wait_sec: 30,
            avg_talk_sec: 200,
            answered_in_sla: 20,
            sl_base: 40,
            max_wait_sec: 90,
          },
        ],
      },
    });
    const m = queueMetrics(data, ['300', '301']);
    expect(m.tme).toBe(25);
    expect(m.tma).toBe(175);
    expect(m.sl).toBe(56); // 28 in SLA over a base of 10 + 40
    expect(m.waitMax).toBe(90);
    expect(m.abandonTime).toBeNaN(); // a row without avg_abandon_sec
  });

  it('counts agents of the queues by their live state', () => {
    const data = dashboardFixture({ states: { '2001': state('paused'), '2003': state('in_call') } });
    expect(queueMetrics(data, ['300'])).toMatchObject({ available: 0, busy: 1, paused: 1, loggedOut: 0 });
    expect(queueMetrics(data, ['302'])).toMatchObject({ loggedOut: 1 });
  });
});

describe('figures kept between renders', () => {
  // Each record a queue figure is made of, replaced alone after the figures of the earlier data were asked.
  const before = dashboardFixture({
    today: { queues: [todayRow({ total: 10 })], report_queues: [todayRow({ transferred: 1 })] },
    live: { '300': liveStats({ waiting: 1 }) },
    states: { '2003': state('available') },
    surveys: { queues: [{ queue_number: '300', nps_answers: 4 }] },
  });
  it.each([
    ['the day', { today: { ...before.today, queues: [todayRow({ total: 12 })] } }, 'total', 12],
    ['the live figures', { live: { '300': liveStats({ waiting: 3 }) } }, 'waiting', 3],
    ['the states', { states: { '2003': state('paused') } }, 'paused', 1],
    [
      'the scope agents',
      {
        agents: [
          ...before.agents,
          { agent_number: '2009', name: 'Nova', extension_number: '1009', queues: ['300'] },
        ],
      },
      'loggedOut',
      2,
    ],
    ['the surveys', { surveys: { queues: [{ queue_number: '300', nps_answers: 9 }] } }, 'surveyAnswers', 9],
  ] as const)('are made again when %s change', (_label, change, key, expected) => {
    const first = queueMetrics(before, ['300']);
    expect(queueMetrics(before, ['300'])).toBe(first);
    const after = { ...before, ...change } as DashboardData;
    expect(queueMetrics(after, ['300'])[key]).toBe(expected);
    expect(queueMetrics(before, ['300'])).toEqual(first);
  });

  it('moves the running pause and login with the clock over the same day figures, and follows a new state', () => {
    const data = dashboardFixture({
      now: Date.parse('2026-12-15T14:20:00Z'),
      states: { '2001': state('available'), '2003': state('paused', '2026-12-15T14:19:00Z') },
      today: {
        generated_at: '2026-12-15T14:18:30Z',
        report_agents: [
          { agent_number: '2001', talk_total: 600, pause_sec: 0, logged: 3600, still_logged: true },
          { agent_number: '2003', talk_total: 600, pause_sec: 100, logged: 3600, still_logged: false },
        ],
      },
    });
    const figures = (d: DashboardData) =>
      agentDayStats(d, ['300']).map((r) => [r.logged, r.pauseSec, Math.round(r.occupancy * 10)]);
    expect(figures(data)).toEqual([
      [3690, 0, 163],
      [3600, 160, 174],
    ]);
    // Drawn again within the same second: the same rows, which the table compares.
    const rows = agentDayStats(data, ['300']);
    agentDayStats({ ...data, now: data.now + 400 }, ['300']).forEach((r, i) => expect(r).toBe(rows[i]));
    expect(figures({ ...data, now: data.now + 10_000 })).toEqual([
      [3700, 0, 162],
      [3600, 170, 175],
    ]);
    const back = { ...data, states: { ...data.states, '2003': state('available') } };
    expect(figures({ ...back, now: data.now + 10_000 })).toEqual([
      [3700, 0, 162],
      [3600, 100, 171],
    ]);
  });

  it('counts the agents of a card again when only the states change', () => {
    const choice = { queues: ['300'] };
    const agents = widgetAgents(choice, before);
    expect(widgetAgents(choice, before)).toBe(agents);
    expect(countAgentStates(before, agents).available).toBe(1);
    const after = { ...before, states: { '2001': state('available'), '2003': state('available') } };
    expect(countAgentStates(after, widgetAgents(choice, after)).available).toBe(2);
    const more = {
      ...after,
      agents: [
        ...after.agents,
        { agent_number: '2009', name: 'Nova', extension_number: '1009', queues: ['300'] },
      ],
    };
    expect(widgetAgents(choice, more).map((a) => a.agent_number)).toEqual(['2001', '2003', '2009']);
  });

  describe('a queue whose own live figures stay', () => {
    const busy = { total: 10, answered: 8, abandoned: 2, avg_wait_sec: 12, avg_service_sec: 90, waiting: 1 };
    const start = dashboardFixture({
      live: { '300': liveStats({ ...busy, avg_abandon_sec: 30 }), '301': liveStats({ waiting: 2 }) },
    });

    it('keeps its record while another queue moves', () => {
      const own = queueMetrics(start, ['300']);
      const next = {
        ...start,
        live: { '300': liveStats({ ...busy, avg_abandon_sec: 30 }), '301': liveStats({ waiting: 4 }) },
      };
      expect(queueMetrics(next, ['300'])).toBe(own);
      expect(queueMetrics(next, ['300', '301']).waiting).toBe(5);
    });

    it.each([
      ['total', 11, 'total', 11],
      ['answered', 9, 'answered', 9],
      ['abandoned', 3, 'abandoned', 3],
      ['avg_wait_sec', 15, 'tme', 15],
      ['avg_service_sec', 60, 'tma', 60],
      ['avg_abandon_sec', 20, 'abandonTime', 20],
      ['waiting', 2, 'waiting', 2],
      ['in_service', 3, 'inService', 3],
    ] as const)('makes it again when its %s moves', (field, value, figure, expected) => {
      queueMetrics(start, ['300']);
      const next = {
        ...start,
        live: { ...start.live, '300': liveStats({ ...busy, avg_abandon_sec: 30, [field]: value }) },
      };
      expect(queueMetrics(next, ['300'])[figure]).toBe(expected);
    });
  });

  it('keeps the counts of a list none of whose agents moved, and counts again one whose agent moved', () => {
    const start = {
      ...before,
      states: { '2001': state('available'), '2003': state('in_call'), '2004': state('available') },
    };
    const support = agentsOfQueues(start, ['300']);
    const other = agentsOfQueues(start, ['302']);
    const supportCounts = countAgentStates(start, support);
    expect(supportCounts).toMatchObject({ available: 1, in_call: 1, paused: 0 });
    const otherMoved = { ...start, states: { ...start.states, '2004': state('paused') } };
    expect(countAgentStates(otherMoved, support)).toBe(supportCounts);
    expect(countAgentStates(otherMoved, other)).toMatchObject({ available: 0, paused: 1 });
    const supportMoved = { ...otherMoved, states: { ...otherMoved.states, '2001': state('paused') } };
    expect(countAgentStates(supportMoved, support)).toMatchObject({ available: 0, in_call: 1, paused: 1 });
    const { '2003': _gone, ...rest } = supportMoved.states;
    expect(countAgentStates({ ...supportMoved, states: rest }, support)).toMatchObject({
      in_call: 0,
      paused: 1,
      logged_out: 1,
    });
  });
});

describe('report extras and wait bands', () => {
  it('are NaN without report rows; sums 0 and maxima NaN over an empty list', () => {
    expect(reportQueueExtras(dashboardFixture({ today: {} }), ['300']).timeout).toBeNaN();
    const empty = dashboardFixture({ today: { report_queues: [], queues: [todayRow({ timeout: 4 })] } });
    const extras = reportQueueExtras(empty, ['300']);
    expect(extras).toMatchObject({ timeout: 0, exit_key: 0, talk_total: 0 });
    expect(extras.talk_max).toBeNaN();
    expect(queueMetrics(empty, ['300']).timeout).toBe(0);
  });

  it.each([
    [[20, 60, 120], null],
    [
      [20, 60, 120, 300],
      { limits: [20, 60, 120, 300], answered: [3, 0, 0, 0, 2], abandoned: [0, 1, 0, 0, 0] },
    ],
    [[20, 60, 120, 300, 600], null],
  ])('limits %j give %j', (limits, expected) => {
    const data = dashboardFixture({
      today: {
        wait_bands: limits,
        report_queues: [todayRow({ band_answered_1: 3, band_answered_5: 2, band_abandoned_2: 1 })],
      },
    });
    expect(waitBandCounts(data, ['300'])).toEqual(expected);
  });
});

describe('hourlyCalls', () => {
  const at = (hhmm: string) => Date.parse(`2026-12-15T${hhmm}:00-03:00`);
  it.each([
    ['14:20', [9, 10], [8, 9, 10, 11, 12, 13, 14]],
    ['07:30', [], []],
    ['07:30', [6], [6, 7]],
    ['10:15', [9], [8, 9, 10]],
  ])('at %s with rows for %j runs over %j', (time, hours, expected) => {
    const data = dashboardFixture({
      now: at(time),
      today: {
        hourly: hours.map((hour) => ({ queue_number: '300', hour, received: 2, answered: 1, lost: 1 })),
      },
    });
    const rows = hourlyCalls(data, ['300']);
    expect(rows.map((r) => r.hour)).toEqual(expected);
    for (const r of rows) expect(r.received).toBe(hours.includes(r.hour) ? 2 : 0);
  });
});

describe('agents', () => {
  it('shows a logged-out agent with the scope extension and counts elapsed seconds from a start', () => {
    const data = dashboardFixture();
    expect(agentLiveOf(data, data.agents[0])).toEqual({
      kind: 'logged_out',
      since: null,
      reason: '',
      ext: '1001',
      loggedInAt: null,
    });
    expect(elapsedSeconds(null, 0)).toBe(-1);
    expect(elapsedSeconds('nope', 0)).toBe(-1);
    expect(elapsedSeconds('2026-12-15T14:19:58.5Z', data.now)).toBe(1);
    expect(elapsedSeconds('2026-12-15T14:30:00Z', data.now)).toBe(0);
  });

  it('adds the running pause since the figures were made, and leaves pauses unknown without data', () => {
    const G = '2026-12-15T14:18:30Z'; // 90 s before now
    const paused = dashboardFixture({
      states: { '2003': state('paused', '2026-12-15T14:00:00Z') },
      today: {
        generated_at: G,
        agents: [{ agent_number: '2003', answered: 2, pause_sec: 100, pause_count: 1 }],
      },
    });
    const [ana, bia] = agentDayStats(paused, ['300']);
    expect(bia.pauseSec).toBe(190);
    expect(ana.pauseSec).toBe(0);

    const none = dashboardFixture({
      today: { generated_at: G, agents: [{ agent_number: '2003', answered: 2 }] },
    });
    const row = agentDayStats(none, ['300'])[1];
    expect(row).toMatchObject({ pauses: null, pauseSec: null, answered: 2, total: 2 });
    expect(row.occupancy).toBeNaN();
    expect(row.pausePct).toBeNaN();
    expect(row.canceled).toBeNaN();
  });

  it('reads the report row when present, with a first login kept as text', () => {
    const data = dashboardFixture({
      states: { '2001': state('available') },
      today: {
        generated_at: '2026-12-15T14:19:00Z',
        report_agents: [
          {
            agent_number: '2001',
            answered: 8,
            no_answer: 1,
            canceled: 1,
            talk_total: 1800,
            pause_sec: 600,
            logged: 7200,
            still_logged: true,
            first_login: '2026-12-15T08:03:11-03:00',
          },
        ],
      },
    });
    const [ana] = agentDayStats(data, ['300']);
    expect(ana).toMatchObject({
      total: 10,
      missed: 2,
      answerRate: 80,
      logged: 7260,
      firstLogin: '2026-12-15T08:03:11-03:00',
    });
    expect(ana.occupancy).toBeCloseTo((1800 * 100) / 6660, 6);
    expect(ana.transferred).toBe(0);
    expect(ana.ringAvg).toBeNaN();
  });

  it.each([
    ['work', 'available', true],
    ['work', 'paused', false],
    ['break', 'available', false],
    ['break', 'paused', true],
    ['off', 'logged_out', true],
    ['lunch', 'available', false],
  ])('expected %s while %s is in adherence: %s', (expected, kind, inAdherence) => {
    const data = dashboardFixture({
      states:
        kind === 'logged_out'
          ? {}
          : { '2001': state(kind as AgentLiveState['state'], '2026-12-15T14:19:00Z') },
      wfmAgents: {
        '2001': {
          agent_number: '2001',
          shift: {},
          expected,
          in_adherence: true,
          adherence: { scheduled_sec: 0, pct: 90 },
        },
      },
    });
    const a = agentAdherence(data, '2001');
    expect(a.inAdherence).toBe(inAdherence);
    expect(a.outSecs).toBe(inAdherence ? -1 : 60);
    expect(a.pct).toBe(-1);
  });

  it('counts the server’s time out of adherence, a rounded percentage, and nothing for an agent without a shift', () => {
    const data = dashboardFixture({
      wfmAgents: {
        '2001': {
          agent_number: '2001',
          shift: {},
          expected: 'work',
          in_adherence: false,
          out_since: '2026-12-15T14:15:00Z',
          adherence: { scheduled_sec: 3600, pct: 87.6 },
        },
      },
    });
    expect(agentAdherence(data, '2001')).toEqual({
      expected: 'Atendendo',
      outSecs: 300,
      inAdherence: false,
      pct: 88,
    });
    expect(agentAdherence(data, '2003')).toEqual({ expected: '', outSecs: -1, inAdherence: false, pct: -1 });
  });
});

describe('choices and titles', () => {
  it.each([
    [[], ['300', '301'], 'Todas as filas'],
    [['999'], ['300', '301'], 'Todas as filas'],
    [['301'], ['301'], 'Vendas'],
    [['301', '300', '999'], ['301', '300'], '2 filas'],
  ])('queues %j give %j titled %s', (queues, numbers, title) => {
    const data = dashboardFixture();
    expect(widgetQueueNumbers({ queues }, data)).toEqual(numbers);
    expect(widgetQueuesTitle({ queues }, data)).toBe(title);
  });
});

describe('surveys', () => {
  const row = (
    promoters: number,
    detractors: number,
    answers: number,
    extra: Record<string, unknown> = {},
  ) => ({
    nps_answers: answers,
    promoters,
    detractors,
    passives: answers - promoters - detractors,
    nps: 99,
    ...extra,
  });
  it.each([
    [[row(6, 1, 10), row(5, 2, 10)], 40],
    [[row(1, 1, 4), row(0, 1, 4)], -13],
    [[row(6, 1, 10)], 99],
  ])('merges %j to an NPS of %d', (rows, nps) => {
    expect(mergeSurveyMetrics(rows).nps).toBe(nps);
  });

  it('gives an agent without a row counts of 0 and rates NaN', () => {
    const data = dashboardFixture({ surveys: { agents: [] } });
    const m = agentSurveyMetrics(data, '2001');
    expect(m.answered).toBe(0);
    expect(m.npsAnswers).toBe(0);
    expect(m.nps).toBeNaN();
    expect(mergeSurveyMetrics(null).answered).toBeNaN();
  });

  it('names the breakdown rows with their fallbacks', () => {
    const data = dashboardFixture({
      surveys: {
        agents: [
          { agent_transferred: true },
          { agent_number: '2001', agent: 'Ana' },
          { agent_number: '2099' },
          { agent_number: '' },
        ],
        queues: [
          { queue_number: '300', queue: 'Suporte' },
          { queue_channel: 'chat', chat_queue_id: 7 },
        ],
      },
    });
    expect(
      surveyBreakdown(data, 'agent', (k) => k).map((r) => [r.key, r.name, r.none, r.transferred]),
    ).toEqual([
      ['a:~transferred', 'Transferidas (fora dos agentes)', false, true],
      ['a:2001', 'Ana', false, false],
      ['a:2099', 'Agente 2099', false, false],
      ['a:', 'Sem agente identificado', true, false],
    ]);
    expect(surveyBreakdown(data, 'queue', (k) => k).map((r) => [r.key, r.name, r.chat])).toEqual([
      ['v:300', 'Suporte', false],
      ['c:7', 'Fila 7', true],
    ]);
  });
});

describe('historySeries', () => {
  it('averages the rates and sums the counts, one number per sample', () => {
    const data = dashboardFixture({
      history: [
        { t: 1, per: { '300': { sl: 80, waiting: 2 }, '301': { sl: 90, waiting: 3 } } },
        { t: 2, per: { '300': { sl: NaN, waiting: 1 } } },
      ],
    });
    expect(historySeries(data, ['300', '301'], 'sl')).toEqual([85, 0]);
    expect(historySeries(data, ['300', '301'], 'waiting')).toEqual([5, 1]);
  });
});

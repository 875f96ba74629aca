import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import type { Widget } from '../model/dashboardModel';
import {
  ALERT_SUBJECTS,
  availableAlertSubjects,
  describeAlertRule,
  evaluateAgentTimeAlerts,
  evaluateAlerts,
  hasAlertRule,
  parseClockDuration,
  roundAlertValue,
  strongestAlert,
  visibleMetrics,
  type AlertRule,
} from './alertRules';
import { ALERT_THEME_VALUES, alertStyle, goalStatus } from './alertStyle';

let ids = 0;
const rule = (
  metric: string,
  op: string,
  value: number,
  color = 'red',
  extra: Partial<AlertRule> = {},
): AlertRule => ({
  id: `r${++ids}`,
  metric,
  op,
  value,
  color,
  ...extra,
});
const widget = (type: string, alerts: AlertRule[] = [], fields: Partial<Widget> = {}): Widget =>
  ({ type, format: 'table', queues: [], title: '', alerts, ...fields }) as Widget;

describe('alert evaluation', () => {
  it.each([
    {
      what: 'a missing value raises nothing',
      w: widget('kpis', [rule('tme', 'gte', 0)]),
      key: 'tme',
      v: NaN,
      color: null,
    },
    { what: 'no rules, no alert', w: widget('kpis'), key: 'tme', v: 100, color: null },
    {
      what: '59.6 s holds for ≥ 00:01:00',
      w: widget('kpis', [rule('tma', 'gte', 60)]),
      key: 'tma',
      v: 59.6,
      color: 'red',
    },
    {
      what: '59.4 s does not',
      w: widget('kpis', [rule('tma', 'gte', 60)]),
      key: 'tma',
      v: 59.4,
      color: null,
    },
    {
      what: '79.5 % equals 80',
      w: widget('kpis', [rule('abandonedPct', 'eq', 80)]),
      key: 'abandonedPct',
      v: 79.5,
      color: 'red',
    },
    {
      what: '−5 holds on an NPS subject',
      w: widget('kpis', [rule('surveyNps', 'lt', 0)]),
      key: 'surveyNps',
      v: -5,
      color: 'red',
    },
    {
      what: '−5 never holds on a count',
      w: widget('kpis', [rule('total', 'lt', 0)]),
      key: 'total',
      v: -5,
      color: null,
    },
    {
      what: 'red beats an earlier yellow',
      w: widget('kpis', [rule('waiting', 'gt', 1, 'yellow'), rule('waiting', 'gt', 2, 'red')]),
      key: 'waiting',
      v: 5,
      color: 'red',
    },
    {
      what: 'an unknown colour never holds',
      w: widget('kpis', [rule('waiting', 'gt', 1, 'pink')]),
      key: 'waiting',
      v: 5,
      color: null,
    },
    {
      what: 'an unknown operator never holds',
      w: widget('kpis', [rule('waiting', 'ge', 1)]),
      key: 'waiting',
      v: 5,
      color: null,
    },
    {
      what: 'a rule on another key is ignored',
      w: widget('kpis', [rule('tma', 'gt', 1)]),
      key: 'tme',
      v: 5,
      color: null,
    },
    // A key the type does not offer is judged as a count: 2.5 rounds up to 3.
    {
      what: 'an unknown key counts',
      w: widget('kpis', [rule('foo', 'eq', 3)]),
      key: 'foo',
      v: 2.5,
      color: 'red',
    },
    {
      what: 'a score keeps one decimal',
      w: widget('tandu', [rule('avgScore', 'lt', 3.3)]),
      key: 'avgScore',
      v: 3.25,
      color: null,
    },
  ])('$what', ({ w, key, v, color }) => {
    expect(evaluateAlerts(w, key, v)?.color.key ?? null).toBe(color);
  });

  it.each([
    [10, true],
    [50, true],
    [90, true],
    [91, false],
    [9.4, false],
  ])('between typed in reverse holds from the smaller to the larger bound: %s', (v, holds) => {
    const w = widget('kpis', [rule('waiting', 'between', 90, 'red', { value2: 10 })]);
    expect(!!evaluateAlerts(w, 'waiting', v)).toBe(holds);
  });

  it('between without a second bound holds only at the value', () => {
    const w = widget('kpis', [rule('waiting', 'between', 4)]);
    expect([3, 4, 5].map((v) => !!evaluateAlerts(w, 'waiting', v))).toEqual([false, true, false]);
  });

  it('keeps the first of two holding rules of one colour and words the title', () => {
    const w = widget('kpis', [
      rule('abandonedPct', 'gt', 80, 'orange'),
      rule('abandonedPct', 'gt', 50, 'orange'),
    ]);
    const hit = evaluateAlerts(w, ['waiting', 'abandonedPct'], 85)!;
    expect(hit.rule.id).toBe(w.alerts![0].id);
    expect(hit.phrase).toBe('maior que 80%');
    expect(hit.title).toBe('Alerta: Taxa de abandono maior que 80%');
    expect(evaluateAlerts(widget('kpis', [rule('foo', 'gt', 1)]), 'foo', 2)!.title).toBe(
      'Alerta: foo maior que 1',
    );
  });

  it('judges an agent by its state time and by the time in that state', () => {
    const w = widget('agents', [rule('time', 'gt', 300, 'yellow'), rule('time:paused', 'gt', 600, 'red')]);
    expect(evaluateAgentTimeAlerts(w, 'paused', 200)).toBeNull();
    expect(evaluateAgentTimeAlerts(w, 'paused', 301)?.color.key).toBe('yellow');
    expect(evaluateAgentTimeAlerts(w, 'paused', 601)?.color.key).toBe('red');
    expect(evaluateAgentTimeAlerts(w, 'available', 601)?.color.key).toBe('yellow');
    expect(evaluateAgentTimeAlerts(w, 'paused', 601)?.title).toBe('Alerta: Em pausa há maior que 00:10:00');
  });

  it('picks the strongest of several hits and finds rules on hidden metrics', () => {
    const w = widget('kpis', [
      rule('waiting', 'gt', 0, 'blue'),
      rule('tme', 'gt', 0, 'orange'),
      rule('tma', 'gt', 0, 'orange'),
    ]);
    const hits = [
      evaluateAlerts(w, 'waiting', 1),
      null,
      evaluateAlerts(w, 'tme', 1),
      evaluateAlerts(w, 'tma', 1),
    ];
    expect(strongestAlert(hits)?.rule.metric).toBe('tme');
    expect(strongestAlert([null, undefined])).toBeNull();
    expect(hasAlertRule(w, 'tma')).toBe(true);
    expect(hasAlertRule(w, 'sl')).toBe(false);
    expect(hasAlertRule(widget('kpis', undefined as unknown as AlertRule[]), 'sl')).toBe(false);
  });
});

describe('rule wording and numbers', () => {
  it.each([
    [rule('x', 'gte', 60), 'duration', 'maior ou igual a 00:01:00'],
    [rule('x', 'lt', 3), 'score', 'menor que 3,0'],
    [rule('x', 'neq', 7.5), 'score10', 'diferente de 7,5'],
    [rule('x', 'between', -10, 'red', { value2: 10 }), 'nps', 'entre −10 e +10'],
    [rule('x', 'between', 0), 'nps', 'entre 0 e 0'],
    [rule('x', 'lte', 12), 'count', 'menor ou igual a 12'],
    [rule('x', 'eq', 80), 'percent', 'igual a 80%'],
  ] as const)('%o as %s reads %j', (r, kind, text) => {
    expect(describeAlertRule(r, kind)).toBe(text);
  });

  it.each([
    [2.5, 'count', 3],
    [-2.5, 'nps', -3],
    [2.5, 'nps', 3],
    [-0.4, 'nps', 0],
    [3.25, 'score', 3.3],
    [7.04, 'score10', 7],
    [59.5, 'duration', 60],
  ] as const)('rounds %s as %s to %s', (v, kind, expected) => {
    expect(roundAlertValue(v, kind)).toBe(expected);
  });

  it.each([
    ['90', 90],
    [' 1:30 ', 90],
    ['0:01:30', 90],
    ['1:00:00', 3600],
    ['1:2:3:4', NaN],
    ['1::3', NaN],
    ['', NaN],
    ['1:3a', NaN],
    ['-1:30', NaN],
  ])('reads the clock text %j as %s seconds', (text, seconds) => {
    expect(parseClockDuration(text)).toBe(seconds);
  });

  it.each([
    [80, 'Na meta', 'Na meta de 80%', 'var(--viz-good)'],
    [65, 'Atenção', 'Atenção · meta de 80%', 'var(--viz-warning)'],
    [64.9, 'Abaixo da meta', 'Abaixo da meta de 80%', 'var(--viz-critical)'],
    [NaN, 'Sem chamadas', 'Sem chamadas', 'var(--viz-off)'],
  ])('judges a service level of %s against 80', (v, label, withGoal, color) => {
    expect(goalStatus(v, 80)).toMatchObject({ label, withGoal, color });
  });
});

describe('subjects and shown metrics', () => {
  it('offers each type its subjects', () => {
    expect(ALERT_SUBJECTS.kpis).toHaveLength(27);
    expect(ALERT_SUBJECTS.hero).toHaveLength(25);
    expect(ALERT_SUBJECTS.agentStats.map((s) => s.key)).not.toContain('firstLogin');
    expect(ALERT_SUBJECTS.agentStats).toHaveLength(30);
    expect(ALERT_SUBJECTS.hourly).toBeUndefined();
    expect(ALERT_SUBJECTS.kpis.find((s) => s.key === 'abandonedPct')).toEqual({
      key: 'abandonedPct',
      cat: 'Taxas',
      label: 'Taxa de abandono',
      kind: 'percent',
    });
  });

  it('leaves out the WFM and survey subjects while they are not released, but not in a survey card', () => {
    const keys = (type: string, wfm: boolean, surveys: boolean) =>
      availableAlertSubjects(widget(type), wfm, surveys).map((s) => s.key);
    expect(keys('agents', true, true)).toEqual(
      expect.arrayContaining(['wfmOut', 'wfmPct', 'surveyNps', 'surveyAnswers']),
    );
    expect(keys('agents', false, false)).toEqual([
      'time',
      'time:available',
      'time:ringing',
      'time:in_call',
      'time:paused',
      'connected',
    ]);
    expect(keys('kpis', true, false)).not.toContain('surveyNps');
    expect(keys('hero', true, false)).not.toContain('surveyResponseRate');
    expect(keys('surveys', true, false)).toEqual(ALERT_SUBJECTS.surveys.map((s) => s.key));
    expect(keys('service', true, true)).toEqual([]);
  });

  const sorted = (set: Set<string> | null) => (set ? [...set].sort() : null);
  const TIME = ['time', 'time:available', 'time:in_call', 'time:paused', 'time:ringing'];
  it.each([
    {
      what: 'kpis default',
      w: { type: 'kpis', format: 'cards' },
      keys: [
        'abandoned',
        'answered',
        'available',
        'inService',
        'paused',
        'sl',
        'tma',
        'tme',
        'total',
        'waiting',
      ],
    },
    { what: 'kpis chosen', w: { type: 'kpis', format: 'cards', metrics: ['sl'] }, keys: ['sl'] },
    { what: 'queues chart of sl', w: { type: 'queues', format: 'chart', chart: 'sl' }, keys: ['sl'] },
    { what: 'queues chart of volume', w: { type: 'queues', format: 'chart' }, keys: [] },
    {
      what: 'queues cards',
      w: { type: 'queues', format: 'cards', columns: ['sl'] },
      keys: ['inService', 'sl', 'waiting'],
    },
    { what: 'hero default', w: { type: 'hero', format: 'cards' }, keys: ['waiting'] },
    { what: 'agents cards', w: { type: 'agents', format: 'cards' }, keys: [...TIME, 'wfmOut'].sort() },
    {
      what: 'agents table without time',
      w: { type: 'agents', format: 'table', columns: ['name', 'wfmPct'] },
      keys: ['wfmPct'],
    },
    { what: 'agents chart', w: { type: 'agents', format: 'chart' }, keys: [] },
    { what: 'agent stats chart', w: { type: 'agentStats', format: 'chart' }, keys: [] },
    {
      what: 'agent stats table',
      w: { type: 'agentStats', format: 'table', columns: ['tma', 'time'] },
      keys: ['tma', ...TIME].sort(),
    },
    { what: 'latest survey answers', w: { type: 'surveys', format: 'table', surveyBy: 'latest' }, keys: [] },
    { what: 'survey chart', w: { type: 'surveys', format: 'chart' }, keys: ['nps'] },
    {
      what: 'chats waiting chart',
      w: { type: 'chats', format: 'chart', chatChart: 'waiting' },
      keys: ['waitingNow'],
    },
    {
      what: 'tandu table',
      w: { type: 'tandu', format: 'table', tanduMetrics: ['analyzed', 'avgScore'] },
      keys: null as string[] | null,
    },
    { what: 'hourly', w: { type: 'hourly', format: 'chart' }, keys: null },
  ])('$what', ({ w, keys }) => {
    const shown = visibleMetrics(widget(w.type, [], w as Partial<Widget>));
    if (w.type === 'tandu') expect(shown).not.toBeNull();
    else expect(sorted(shown)).toEqual(keys);
  });
});

describe('alert style', () => {
  beforeEach(() => useSessionStore.setState({ theme: 'light' }));

  it('sets the blink colours of the theme and an inset ring', () => {
    const hit = evaluateAlerts(widget('kpis', [rule('waiting', 'gt', 0)]), 'waiting', 1)!;
    expect(alertStyle(hit)).toEqual({
      '--alert-bg': '#fee2e2',
      '--alert-flash': '#e29393',
      backgroundColor: 'var(--alert-bg)',
      boxShadow: 'inset 0 0 0 2px var(--alert-red)',
    });
    useSessionStore.setState({ theme: 'dark' });
    expect(alertStyle(hit, 1)).toMatchObject({
      '--alert-bg': '#4c1a1e',
      boxShadow: 'inset 0 0 0 1px var(--alert-red)',
    });
  });

  it('mixes from the values the style sheet declares', () => {
    const css = readFileSync(resolve(__dirname, '../../index.css'), 'utf8');
    const block = (selector: string) => {
      const start = css.indexOf(`${selector} {`);
      return css.slice(start, css.indexOf('}', start));
    };
    const tokens = { red: 'danger', orange: 'orange', yellow: 'warn', blue: 'info', green: 'ok' } as const;
    for (const [theme, selector] of [
      ['light', ':root'],
      ['dark', ":root[data-theme='dark']"],
    ] as const) {
      const body = block(selector);
      for (const [key, token] of Object.entries(tokens)) {
        const values = ALERT_THEME_VALUES[theme][key as keyof typeof tokens];
        expect(body, `${theme} ${key}`).toContain(`--c-${token}-soft: ${values.soft};`);
        expect(body, `${theme} ${key}`).toContain(`--alert-${key}: ${values.solid};`);
      }
    }
  });
});

import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_CATALOG } from '../model/catalog';
import { makePreset, type ReportDefinition } from '../model/definition';
import type { ResultRow } from '../model/types';
import type { PauseRecord, ReportResult } from '../run/run';
import { ReportTable } from './ReportTable';
import { pauseDrillReport, pauseDrillView } from './pauseDrill';
import { drillColumn, drillTargetOf, headerClick, pageRangeText, rowCountText } from './tableRules';
import { findField } from '../model/definition';

function result(
  report: Partial<ReportDefinition>,
  rows: ResultRow[],
  extra: { days?: string[]; pauses?: PauseRecord[]; totals?: ResultRow } = {},
): ReportResult {
  return {
    report: makePreset(report),
    data: {
      rows,
      days: extra.days ?? ['2025-05-05', '2025-05-06'],
      pauses: extra.pauses,
      totals: extra.totals ?? null,
    },
    range: { start: '2025-05-05', end: '2025-05-06', label: 'Últimos 7 dias · 05/05/2025 a 06/05/2025' },
    ranAt: new Date(2025, 4, 6, 9, 5, 7),
  };
}

const table = (res: ReportResult, over: Partial<Parameters<typeof ReportTable>[0]> = {}) => {
  const props = {
    cat: DEFAULT_CATALOG,
    result: res,
    lead: null,
    onSort: vi.fn(),
    page: 0,
    onPage: vi.fn(),
    onDrill: vi.fn(),
    ...over,
  };
  render(<ReportTable {...props} />);
  return props;
};

describe('header click and arrow', () => {
  const f = (k: string) => findField(DEFAULT_CATALOG, 'queues', k) ?? null;
  it.each([
    ['received', f('received'), null, -1],
    ['queue', null, null, 1],
    ['received', f('received'), { key: 'received', dir: -1 as const }, 1],
    ['received', f('received'), { key: 'received', dir: 1 as const }, -1],
  ])('%s from %j', (key, field, active, dir) => {
    expect(headerClick(key, field, active)).toEqual({ key, dir });
    expect(headerClick('entered_at', findField(DEFAULT_CATALOG, 'calls', 'entered_at')!, null).dir).toBe(1);
  });

  it('marks the report’s first criterion until a column is clicked, and reverses it on a click', () => {
    const res = result({ fields: ['received', 'answered'], sort: [{ key: 'answered', dir: -1 }] }, [
      { queue: 'A', received: 1, answered: 2 },
    ]);
    const props = table(res);
    const header = screen.getByRole('columnheader', { name: /Atendidas/ });
    expect(header.textContent).toContain('▼');
    expect(header.getAttribute('aria-sort')).toBe('descending');
    fireEvent.click(header);
    expect(props.onSort).toHaveBeenCalledWith({ key: 'answered', dir: 1 });
    fireEvent.click(screen.getByRole('columnheader', { name: 'Fila' }));
    expect(props.onSort).toHaveBeenLastCalledWith({ key: 'queue', dir: 1 });
  });
});

describe('paging and footer', () => {
  it.each([
    [0, 51, '1–50 de 51'],
    [1, 51, '51–51 de 51'],
    [20, 1234, '1001–1050 de 1.234'],
  ])('page %i of %i', (page, n, text) => {
    expect(pageRangeText(page, n)).toBe(text);
  });

  it('pages item rows only past 50 and counts nouns', () => {
    const rows = (n: number) =>
      Array.from({ length: n }, (_, i) => ({
        entered_at: '2025-05-05T10:00:00',
        result: 'answered',
        wait: i,
      }));
    table(result({ type: 'calls', rowsBy: '' }, rows(50)));
    expect(screen.queryByTitle('Próxima página')).toBeNull();
    expect(screen.getByTestId('report-footer').textContent).toContain('50 chamadas');
    expect(screen.getByTestId('report-footer').textContent).toContain('Executado às 09:05:07');
    document.body.innerHTML = '';
    table(result({ type: 'calls', rowsBy: '' }, rows(51)), { page: 1 });
    expect(screen.getByTestId('report-page-range').textContent).toBe('51–51 de 51');
    expect(screen.getAllByRole('row')).toHaveLength(2);
    expect(rowCountText(result({ queues: [] }, []), 1)).toBe('1 linha');
    expect(rowCountText(result({ type: 'wfm_blocked_calls', rowsBy: '' }, []), 2)).toBe('2 ligações');
  });

  it('shows the empty state without rows', () => {
    table(result({}, [], { totals: { received: 0 } }));
    expect(screen.getByText('Nada neste período')).toBeTruthy();
    expect(screen.queryByTestId('report-footer')).toBeNull();
  });
});

describe('cells', () => {
  it('dims zeros but not an NPS 0, and writes the survey alert chips', () => {
    table(
      result({ type: 'surveys', rowsBy: 'queue', fields: ['nps', 'nps_answers'] }, [
        { queue: 'A', nps: 0, nps_answers: 0 },
        { queue: 'B', nps: -12, nps_answers: 3 },
      ]),
    );
    // Row A: the NPS 0 at full strength, the count 0 dimmed.
    const [npsZero, countZero] = screen.getAllByText('0', { selector: 'span' });
    expect(npsZero.className).not.toContain('text-fg-3');
    expect(countZero.className).toContain('text-fg-3');
    expect(screen.getByText('−12')).toBeTruthy();
    document.body.innerHTML = '';
    table(
      result({ type: 'surveys', rowsBy: 'answers', fields: ['value_label', 'alert', 'audio_seconds'] }, [
        {
          run_id: 1,
          value_label: '',
          answered: false,
          alert: true,
          alert_acknowledged_at: '2025-05-05T10:00:00',
          audio_seconds: 12,
        },
      ]),
    );
    expect(screen.getByText('Sem resposta')).toBeTruthy();
    expect(screen.getByText('Sim · ciente')).toBeTruthy();
  });

  it('drills only where the row carries an agent, reason or day and the count is above 0', () => {
    const rows = [
      { agent: 'Ana', agent_number: '2001', pauses: 3 },
      { agent: 'Bia', agent_number: '2003', pauses: 0 },
    ];
    const props = table(result({ type: 'agents', rowsBy: 'agent', fields: ['pauses', 'pause_sec'] }, rows));
    const buttons = screen.getAllByTitle('Ver cada pausa');
    expect(buttons).toHaveLength(1);
    fireEvent.click(buttons[0]);
    expect(props.onDrill).toHaveBeenCalledWith({ agent: '2001', reason: null, day: null });
    expect(drillTargetOf({ week: '2025-05-05', pauses: 2 })).toBeNull();
  });

  it.each([
    [{ type: 'agents', rowsBy: 'agent', fields: ['pauses', 'pause_sec'] }, 'pauses'],
    [{ type: 'agents', rowsBy: 'day', fields: ['pause_sec'] }, 'pause_sec'],
    [{ type: 'agents', rowsBy: 'agent_queue', fields: ['answered'] }, ''],
    [{ type: 'pauses', rowsBy: 'agent_reason', fields: ['total'] }, 'total'],
    [{ type: 'pauses', rowsBy: 'reason', fields: ['count', 'total'] }, 'count'],
    [{ type: 'pauses', rowsBy: 'pause' }, ''],
    [{ type: 'queues', rowsBy: 'queue' }, ''],
  ] as [Partial<ReportDefinition>, string][])('drill column of %j', (report, key) => {
    expect(drillColumn(result(report, []))).toBe(key);
  });
});

describe('pause drill', () => {
  const pauses: PauseRecord[] = [
    {
      agent_number: '2001',
      agent_name: 'Ana',
      reason: 'Café',
      day: '2025-05-05',
      start: '2025-05-05T10:00:00',
      end: '2025-05-05T10:10:00',
      duration_sec: 600,
    },
    {
      agent_number: '2001',
      agent_name: 'Ana',
      reason: 'Almoço',
      day: '2025-05-06',
      start: '2025-05-06T12:00:00',
      end: null,
      duration_sec: 1800,
    },
    {
      agent_number: '2003',
      agent_name: '',
      reason: 'Café',
      day: '2025-05-06',
      start: '2025-05-06T09:00:00',
      end: '2025-05-06T09:05:00',
      duration_sec: 300,
    },
  ];
  const run = result(
    {
      type: 'agents',
      rowsBy: 'agent',
      queues: ['300'],
      weekdays: [1, 2],
      hours: { from: 8, to: 18 },
      period: { kind: 'last7' },
    },
    [],
    { pauses },
  );

  it('for a day: single date, custom period, no day column', () => {
    const view = pauseDrillView(run, { agent: null, reason: null, day: '2025-05-06' });
    expect([view.title, view.subtitle, view.oneDay, view.pauses.length]).toEqual([
      'Pausas',
      'ter, 06/05/2025',
      true,
      2,
    ]);
    const def = pauseDrillReport(run, { agent: null, reason: null, day: '2025-05-06' });
    expect(def).toMatchObject({
      type: 'pauses',
      rowsBy: 'pause',
      fields: ['agent', 'reason', 'start', 'end', 'duration'],
      period: { kind: 'custom', from: '2025-05-06', to: '2025-05-06' },
      queues: ['300'],
      weekdays: [1, 2],
      hours: { from: 8, to: 18 },
      chart: { kind: 'by_reason', metrics: [] },
      name: 'Pausas',
      id: 0,
    });
  });

  it('for an agent, and for an agent and a reason', () => {
    const agent = pauseDrillReport(run, { agent: '2001', reason: null, day: null });
    expect(agent).toMatchObject({
      name: 'Pausas de Ana',
      agents: ['2001'],
      fields: ['day', 'reason', 'start', 'end', 'duration'],
      period: { kind: 'last7' },
    });
    const both = pauseDrillReport(run, { agent: '2001', reason: 'Café', day: null });
    expect(both).toMatchObject({
      name: 'Pausas de Ana · Café',
      agents: ['2001'],
      reasons: ['Café'],
      fields: ['day', 'start', 'end', 'duration'],
      chart: { kind: 'by_agent' },
    });
    const missing = pauseDrillView(run, { agent: '9999', reason: null, day: null });
    expect([missing.title, missing.pauses.length]).toEqual(['Pausas de Agente 9999', 0]);
  });
});

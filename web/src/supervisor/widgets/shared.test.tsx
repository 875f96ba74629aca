import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import { dashboardFixture } from '../data/dashboardFixture';
import type { Widget } from '../model/dashboardModel';
import { ChartTableSplit, KpiTileGrid, SortableHeader, nextSort, tileGridLayout } from './shared';
import { queueMetrics } from '../data/queueMetrics';
import { w } from './widgetTestKit';
import { CHAT_METRICS, CHAT_METRIC_BY_KEY } from '../catalogues/metrics';
import { MetricCardGrid } from './MetricCardGrid';

inTimeZone('America/Sao_Paulo');

afterEach(() => vi.useRealTimers());

describe('SortableHeader', () => {
  it.each([
    [null, -1, { key: 'total', dir: -1 }],
    [{ key: 'total', dir: -1 }, -1, { key: 'total', dir: 1 }],
    [{ key: 'total', dir: 1 }, -1, null],
    [{ key: 'name', dir: 1 }, 1, { key: 'name', dir: -1 }],
    [{ key: 'other', dir: 1 }, 1, { key: 'name', dir: 1 }],
  ] as const)('from %j with first direction %d goes to %j', (sort, dir, next) => {
    const key = next?.key ?? (sort?.key as string);
    expect(nextSort(w('queues', { sort: sort as Widget['sort'] }), key, dir)).toEqual(next);
  });

  it('marks only the active column', () => {
    const onChange = vi.fn();
    render(
      <table>
        <thead>
          <tr>
            <SortableHeader
              label="Recebidas"
              colKey="total"
              widget={w('queues', { sort: { key: 'total', dir: 1 } })}
              onChange={onChange}
            />
            <SortableHeader
              label="TME"
              colKey="tme"
              widget={w('queues', { sort: { key: 'total', dir: 1 } })}
              onChange={onChange}
            />
          </tr>
        </thead>
      </table>,
    );
    expect(screen.getByRole('columnheader', { name: /Recebidas/ })).toHaveTextContent('Recebidas▲');
    expect(screen.getByRole('columnheader', { name: /Recebidas/ })).toHaveAttribute('aria-sort', 'ascending');
    expect(screen.getByRole('columnheader', { name: 'TME' })).not.toHaveAttribute('aria-sort');
  });
});

describe('ChartTableSplit', () => {
  it.each([
    // width, height, table width, split, chart pane along the split
    [440, 325, 0, 'col', 170],
    [440, 200, 0, 'col', 132],
    [440, 120, 0, 'col', 52],
    [1100, 410, 0, 'row', 506],
    [1100, 410, 906, 'col', 188],
  ])('%i x %i px, a table of %i px: %s, chart pane %i px', (width, height, tableWidth, dir, pane) => {
    const chart = vi.fn((cw: number, ch: number) => (
      <svg role="img" aria-label="Gráfico" width={cw} height={ch * 3} />
    ));
    const { container } = render(
      <ChartTableSplit
        width={width}
        height={height}
        chart={chart}
        tableWidth={tableWidth}
        table={<table />}
      />,
    );
    const split = container.firstElementChild as HTMLElement;
    expect(split.dataset.split).toBe(dir);
    const chartPane = split.firstElementChild as HTMLElement;
    expect(parseFloat(dir === 'row' ? chartPane.style.width : chartPane.style.height)).toBe(pane);
    // The chart's own pane scrolls a chart taller than it, so it never runs into the table.
    expect(chartPane).toHaveClass('overflow-y-auto', 'overflow-x-hidden');
    expect(chart).toHaveBeenLastCalledWith(
      dir === 'row' ? pane - 24 : width - 24,
      dir === 'row' ? height - 18 : pane - 18,
    );
    // Stacked, the table keeps its header and a row under the chart while the card has room for them.
    if (dir === 'col' && height >= 2 * 68) expect(height - pane).toBeGreaterThanOrEqual(68);
  });

  it.each([
    // card height, header drawn, chart pane: the table keeps its whole header and a row of figures
    [200, 64, 100],
    [250, 64, 150],
    [420, 64, 193],
    [140, 64, 40],
    // too low for both: the table alone
    [130, 64, 0],
  ])('stacked in %i px under a header of %i px: chart pane %i px', (height, head, pane) => {
    const spy = vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (
      this: HTMLElement,
    ) {
      return this.tagName === 'THEAD' ? head : 0;
    });
    try {
      const { container } = render(
        <ChartTableSplit
          width={440}
          height={height}
          chart={() => <svg role="img" aria-label="Gráfico" />}
          table={
            <table>
              <thead>
                <tr>
                  <th>Chamadas</th>
                </tr>
                <tr>
                  <th>Agente</th>
                </tr>
              </thead>
            </table>
          }
        />,
      );
      const chartPane = container.firstElementChild!.firstElementChild as HTMLElement;
      if (pane === 0) expect(screen.queryByRole('img', { name: 'Gráfico' })).toBeNull();
      else expect(parseFloat(chartPane.style.height)).toBe(pane);
    } finally {
      spy.mockRestore();
    }
  });
});

describe('KpiTileGrid', () => {
  it.each([
    // width, height, single lines: a low card keeps both rows of figures in sight as single lines
    [890, 139, true],
    [890, 300, false],
    [890, 90, false],
    // three rows would be cut: four tiles a row keep two whole rows of single lines
    [600, 150, true],
  ])(
    'eight tiles in %i x %i px: single lines %s, every row inside the card when they fit',
    (width, height, compact) => {
      const data = dashboardFixture({
        today: { queues: [{ queue_number: '300', answered: 184, avg_wait_sec: 19 }] },
      });
      const keys = ['total', 'answered', 'abandoned', 'waiting', 'available', 'tme', 'tma', 'sl'];
      const { container } = render(
        <KpiTileGrid
          widget={w('kpis')}
          values={queueMetrics(data, ['300'])}
          keys={keys}
          width={width}
          height={height}
          goal={80}
        />,
      );
      const grid = container.firstElementChild as HTMLElement;
      const rows = Number(grid.dataset.rows);
      const rowHeight = parseFloat(grid.style.gridAutoRows);
      expect(grid.hasAttribute('data-compact')).toBe(compact);
      expect(container.querySelectorAll('[data-kpi][data-compact]')).toHaveLength(compact ? keys.length : 0);
      if (compact || rowHeight > 76)
        expect(24 + rows * rowHeight + 10 * (rows - 1)).toBeLessThanOrEqual(height);
      else expect(rowHeight).toBe(76);
      // A figure is never larger than its row.
      for (const value of container.querySelectorAll<HTMLElement>('[data-font]'))
        expect(parseFloat(value.style.fontSize)).toBeLessThanOrEqual(rowHeight);
    },
  );

  it('balances ten tiles in 1,000 px to two rows of five, and sizes durations apart from counts', () => {
    expect(tileGridLayout(10, 1000, 300)).toMatchObject({ columns: 5, rows: 2 });
    expect(tileGridLayout(3, 200, 100).tileHeight).toBe(76);
    // A low card takes more tiles a row, never narrower than 100 px, before a row is cut.
    expect(tileGridLayout(6, 800, 130, 0, 76)).toMatchObject({ columns: 6, rows: 1 });
    expect(tileGridLayout(6, 640, 130, 0, 76)).toMatchObject({ columns: 3, rows: 2 });
    const data = dashboardFixture({
      today: { queues: [{ queue_number: '300', answered: 1234, avg_wait_sec: 12, avg_talk_sec: 3600 }] },
    });
    const keys = [
      'total',
      'answered',
      'abandoned',
      'waiting',
      'inService',
      'available',
      'paused',
      'tme',
      'tma',
      'sl',
    ];
    const { container } = render(
      <KpiTileGrid
        widget={w('kpis')}
        values={queueMetrics(data, ['300'])}
        keys={keys}
        width={1000}
        height={300}
        goal={80}
      />,
    );
    const grid = container.firstElementChild as HTMLElement;
    expect(grid.dataset).toMatchObject({ columns: '5', rows: '2' });
    const sizes = (group: string) =>
      new Set(
        [...container.querySelectorAll<HTMLElement>(`[data-font="${group}"]`)].map((e) => e.style.fontSize),
      );
    expect(sizes('duration').size).toBe(1);
    expect(sizes('other').size).toBe(1);
    expect([...sizes('duration')][0]).not.toBe([...sizes('other')][0]);
  });

  it('reads the goal status on the service level tile without rules', () => {
    const data = dashboardFixture({
      today: { queues: [{ queue_number: '300', answered: 10, answered_in_sla: 7 }] },
    });
    render(
      <KpiTileGrid
        widget={w('kpis')}
        values={queueMetrics(data, ['300'])}
        keys={['sl']}
        width={300}
        height={200}
        goal={80}
      />,
    );
    expect(screen.getByText('Atenção · meta de 80%')).toBeInTheDocument();
  });
});

describe('MetricCardGrid', () => {
  it.each([
    // width, height, single lines
    [900, 90, true],
    [900, 200, false],
  ])('four cards in %i x %i px: single lines %s, the whole row inside the card', (width, height, compact) => {
    const keys = CHAT_METRICS.slice(0, 4).map((m) => m.key);
    const { container } = render(
      <MetricCardGrid
        widget={w('chats')}
        values={{}}
        keys={keys}
        defs={CHAT_METRIC_BY_KEY}
        fmt={() => '—'}
        width={width}
        height={height}
      />,
    );
    const grid = container.firstElementChild as HTMLElement;
    expect(grid.hasAttribute('data-compact')).toBe(compact);
    expect(container.querySelectorAll('[data-metric]')).toHaveLength(4);
    expect(24 + parseFloat(grid.style.gridAutoRows)).toBeLessThanOrEqual(height);
  });
});

/** Pieces every widget table, tile grid and split view of the dashboards shares. */
import { memo, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { LoaderCircle, ServerCog } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { ScrollPane } from '../../core/ui/ScrollPane';
import { useSessionStore } from '../../session/sessionStore';
import { evaluateAlerts, type AlertHit } from '../alerts/alertRules';
import { alertBlinkClass, alertInk, alertStyle, goalStatus, type GoalStatus } from '../alerts/alertStyle';
import { CALL_KPI_BY_KEY, DEFAULT_QUEUE_COLUMNS, type MetricDef } from '../catalogues/metrics';
import type { DashboardData } from '../data/dashboardTypes';
import type { QueueMetrics } from '../data/queueMetrics';
import type { Widget } from '../model/dashboardModel';
import { TABLE_HEAD_CLASS, estimateLines, formatCallMetric, metricAllowed, textWidthEm } from './formats';

export interface SortableHeaderProps {
  label: string;
  colKey: string;
  left?: boolean;
  widget: Widget;
  onChange: (edit: (widget: Widget) => void) => void;
  defaultDir?: 1 | -1;
  title?: string;
  className?: string;
}

/** The sort a click on a column gives: its first direction, the other one, then none. */
export function nextSort(widget: Widget, colKey: string, defaultDir: 1 | -1): Widget['sort'] {
  const sort = widget.sort;
  if (!sort || sort.key !== colKey) return { key: colKey, dir: defaultDir };
  if (sort.dir === defaultDir) return { key: colKey, dir: defaultDir === 1 ? -1 : 1 };
  return null;
}

function SortableHeaderView({
  label,
  colKey,
  left = false,
  widget,
  onChange,
  defaultDir = -1,
  title,
  className,
}: SortableHeaderProps) {
  const active = widget.sort != null && widget.sort.key === colKey;
  const ascending = active && widget.sort?.dir === 1;
  return (
    <th
      scope="col"
      title={title}
      aria-sort={active ? (ascending ? 'ascending' : 'descending') : undefined}
      data-clip-check
      className={cn(
        TABLE_HEAD_CLASS,
        left ? 'text-left' : 'text-center',
        'cursor-pointer hover:text-fg',
        className,
      )}
      onClick={() =>
        onChange((w) => {
          w.sort = nextSort(w, colKey, defaultDir);
        })
      }
    >
      {label}
      {active && <span className="ml-1 text-[10px]">{ascending ? '▲' : '▼'}</span>}
    </th>
  );
}

/** The column's place in the card's sort: its direction, or 0 when the sort is on another column. */
const sortMark = (widget: Widget, colKey: string) =>
  widget.sort != null && widget.sort.key === colKey ? (widget.sort.dir === 1 ? 1 : -1) : 0;

/** A table's head is drawn again only when its own sort mark changes, not with every frame of the feed. */
export const SortableHeader = memo(
  SortableHeaderView,
  (a, b) =>
    a.label === b.label &&
    a.colKey === b.colKey &&
    a.left === b.left &&
    a.onChange === b.onChange &&
    a.defaultDir === b.defaultDir &&
    a.title === b.title &&
    a.className === b.className &&
    sortMark(a.widget, a.colKey) === sortMark(b.widget, b.colKey),
);

export function TodayLoading() {
  return (
    <div className="flex min-h-[80px] h-full items-center justify-center gap-2 text-[13px] text-fg-3">
      <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
      Carregando os números de hoje…
    </div>
  );
}

export function ServerUpdateNotice() {
  return (
    <EmptyState compact icon={ServerCog} title="Disponível após atualizar o servidor" className="h-full" />
  );
}

/** The padded box of a widget drawn as a chart alone. */
export function ChartBox({
  width,
  height,
  chart,
}: {
  width: number;
  height: number;
  chart: (w: number, h: number) => ReactNode;
}) {
  return <div className="px-3 pb-2 pt-2.5">{chart(Math.max(0, width - 24), Math.max(0, height - 18))}</div>;
}

/** `tableWidth`: what the table needs across; side by side it must have that beside the chart. */
export function chartTableSideBySide(width: number, height: number, tableWidth = 0): boolean {
  return width > 1.55 * height && width > 760 && width - Math.floor(0.46 * width) >= tableWidth;
}

/** Room the stacked table keeps under its chart: one header row and one row of figures, until measured. */
export const SPLIT_TABLE_ROOM = 68;
/** A body row of a widget table (`TABLE_CELL_CLASS`). */
const TABLE_ROW_PX = 36;
/** A chart pane lower than this shows nothing readable: the table takes the card then. */
const MIN_STACKED_CHART_PX = 40;

/**
 * The stacked chart pane's height: the table under it keeps its header (`room`: the header and a row,
 * measured from the drawn table, which may have two header rows and a scroll bar) before the chart grows.
 */
export function stackedChartHeight(height: number, room = SPLIT_TABLE_ROOM): number {
  const wanted = Math.max(170, Math.floor(0.46 * height));
  const chart = Math.min(wanted, height - room);
  return chart >= MIN_STACKED_CHART_PX ? chart : 0;
}

/** What the table pane needs to show its header and one row: 0 while it has no layout to measure. */
function tableRoom(pane: HTMLElement | null): number {
  const head = pane?.querySelector('thead');
  if (!pane || !head || head.offsetHeight === 0) return 0;
  return head.offsetHeight + TABLE_ROW_PX + (pane.offsetHeight - pane.clientHeight);
}

// The chart pane scrolls on its own: a chart of many rows grows taller than its pane and must not run into
// the table under or beside it.
const CHART_PANE_CLASS = 'shrink-0 overflow-y-auto overflow-x-hidden px-3 pb-1.5 pt-2.5';

export function ChartTableSplit({
  width,
  height,
  chart,
  table,
  tableWidth = 0,
}: {
  width: number;
  height: number;
  chart: (w: number, h: number) => ReactNode;
  table: ReactNode;
  /** A wide table is stacked under its chart rather than cut beside it. */
  tableWidth?: number;
}) {
  const tablePaneRef = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState(SPLIT_TABLE_ROOM);
  const stacked = !chartTableSideBySide(width, height, tableWidth);
  // Measured once per size of the card, not per frame of the feed: a header's rows change with its columns.
  useLayoutEffect(() => {
    if (!stacked) return;
    const need = tableRoom(tablePaneRef.current);
    if (need > 0 && need !== room) setRoom(need);
  }, [stacked, width, height, room]);
  if (!stacked) {
    const paneW = Math.floor(0.46 * width);
    return (
      <div className="flex h-full" data-split="row">
        <ScrollPane
          label="Gráfico"
          className={cn(CHART_PANE_CLASS, 'border-r border-line')}
          style={{ width: paneW, height }}
        >
          {chart(paneW - 24, height - 18)}
        </ScrollPane>
        <div className="min-w-0 flex-1 overflow-auto">{table}</div>
      </div>
    );
  }
  const paneH = stackedChartHeight(height, room);
  return (
    <div className="flex h-full flex-col" data-split="col">
      {paneH > 0 && (
        <ScrollPane
          label="Gráfico"
          className={cn(CHART_PANE_CLASS, 'border-b border-line')}
          style={{ height: paneH }}
        >
          {chart(width - 24, paneH - 18)}
        </ScrollPane>
      )}
      <div ref={tablePaneRef} className="min-h-0 flex-1 overflow-auto">
        {table}
      </div>
    </div>
  );
}

export interface TileGridLayout {
  columns: number;
  rows: number;
  tileWidth: number;
  tileHeight: number;
}

/** The narrowest a tile is drawn when a low card takes more tiles a row to keep every row whole. */
const MIN_NARROW_TILE_PX = 100;

/**
 * One size for all the tiles of a grid. `minRow`, when given, is the lowest a row may be drawn: a card too
 * low for its rows at that height takes more tiles a row (down to 100 px wide) rather than cut the last row
 * in half under its edge; when even that does not fit, the rows keep their height and the card scrolls.
 */
export function tileGridLayout(
  n: number,
  width: number,
  height: number,
  reserveTop = 0,
  minRow?: number,
): TileGridLayout {
  const count = Math.max(1, n);
  const rowRoom = (rows: number) => (height - 24 - reserveTop - 10 * (rows - 1)) / rows;
  const tileWidthOf = (columns: number) => (width - 24 - 10 * (columns - 1)) / columns;
  let first = Math.min(count, Math.max(1, Math.floor((width - 14) / 160)));
  if (minRow != null && rowRoom(Math.ceil(count / first)) < minRow) {
    for (let c = first + 1; c <= count && tileWidthOf(c) >= MIN_NARROW_TILE_PX; c++) {
      if (rowRoom(Math.ceil(count / c)) >= minRow) {
        first = c;
        break;
      }
    }
  }
  const rows = Math.ceil(count / first);
  const columns = Math.ceil(count / rows);
  const tileWidth = tileWidthOf(columns);
  const tileHeight = Math.max(76, rowRoom(rows));
  return { columns, rows, tileWidth, tileHeight };
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function queueTableColumns(widget: Widget, data: DashboardData): string[] {
  const keys =
    Array.isArray(widget.columns) && widget.columns.length ? widget.columns : DEFAULT_QUEUE_COLUMNS;
  return keys.filter((k) => metricAllowed(data, CALL_KPI_BY_KEY[k]));
}

export interface KpiTileGridProps {
  widget: Widget;
  values: QueueMetrics;
  keys: readonly string[];
  width: number;
  height: number;
  goal: number;
  reserveTop?: number;
}

const TILE_CLASS = 'flex min-w-0 flex-col rounded-lg border border-line bg-surface-2 px-3 py-2.5';
const TILE_CLASSES = [cn(TILE_CLASS), cn(TILE_CLASS, 'qlm-alert-blink')];

interface KpiTileProps {
  k: string;
  def: MetricDef;
  text: string;
  title: string;
  foot: string;
  hit: AlertHit | null;
  status: GoalStatus | null;
  titleFont: number;
  valueFont: number;
  /** Alerted tiles take their colours from the theme when drawn, so a theme change must draw them again. */
  theme: string;
  /** A row too short for three lines: the title and the figure side by side, the foot line in the tooltip. */
  compact: boolean;
}

function KpiTileView({
  k,
  def,
  text,
  title,
  foot,
  hit,
  status,
  titleFont,
  valueFont,
  compact,
}: KpiTileProps) {
  const FootIcon = hit ? hit.color.Icon : status ? status.Icon : null;
  const ink = hit ? alertInk(hit) : undefined;
  const icon = FootIcon && (
    <FootIcon size={13} aria-hidden="true" style={{ color: ink ?? status?.color, flexShrink: 0 }} />
  );
  const value = (className: string) => (
    <div
      className={cn('whitespace-nowrap font-semibold tabular-nums text-fg', className)}
      data-font={def.kind === 'duration' ? 'duration' : 'other'}
      data-clip-check
      style={{ fontSize: valueFont, color: ink, lineHeight: 1 }}
    >
      {text}
    </div>
  );
  if (compact) {
    return (
      <div
        data-kpi={k}
        data-compact
        title={hit?.title ?? (foot ? `${def.long} · ${foot}` : def.long)}
        className={cn(TILE_CLASSES[alertBlinkClass(hit) ? 1 : 0], 'flex-row items-center gap-2 py-1')}
        style={hit ? alertStyle(hit) : undefined}
      >
        {icon}
        <div className="min-w-0 flex-1 truncate font-medium text-fg-2" style={{ fontSize: titleFont }}>
          {title}
        </div>
        {value('shrink-0')}
      </div>
    );
  }
  return (
    <div
      data-kpi={k}
      title={hit?.title}
      className={TILE_CLASSES[alertBlinkClass(hit) ? 1 : 0]}
      style={hit ? alertStyle(hit) : undefined}
    >
      <div
        className="font-medium text-fg-2"
        title={def.long}
        style={{ fontSize: titleFont, lineHeight: 1.25 }}
      >
        {title}
      </div>
      {value('flex flex-1 items-center')}
      <div className="flex items-center gap-1 text-fg-3" style={{ fontSize: 11.5, color: ink }}>
        {icon}
        <span className="truncate" title={foot}>
          {foot}
        </span>
      </div>
    </div>
  );
}

/** Whether two hits draw the same: their phrase and title, their colour (ink, ring, icon) and blink. */
export const sameHit = (a: AlertHit | null, b: AlertHit | null) =>
  a === b ||
  (a != null &&
    b != null &&
    a.color === b.color &&
    a.phrase === b.phrase &&
    a.title === b.title &&
    !a.rule.blink === !b.rule.blink);

// A feed frame moves a figure or two of the card: the other tiles keep their text, colours and sizes.
const KpiTile = memo(
  KpiTileView,
  (a, b) =>
    a.k === b.k &&
    a.def === b.def &&
    a.text === b.text &&
    a.title === b.title &&
    a.foot === b.foot &&
    a.titleFont === b.titleFont &&
    a.valueFont === b.valueFont &&
    a.theme === b.theme &&
    a.compact === b.compact &&
    sameHit(a.hit, b.hit) &&
    a.status?.Icon === b.status?.Icon &&
    a.status?.color === b.status?.color,
);

/** The lowest row of tiles drawn as single lines. */
export const COMPACT_ROW_PX = 34;

export function KpiTileGrid({ widget, values, keys, width, height, goal, reserveTop = 0 }: KpiTileGridProps) {
  const theme = useSessionStore((s) => s.theme);
  const layout = tileGridLayout(keys.length, width, height, reserveTop, COMPACT_ROW_PX);
  // Rows that would not fit at their smallest height would leave the last row's figures under the card's
  // edge: down to 34 px they are drawn as single lines instead, and all of them stay in sight.
  const fitted = (height - 24 - reserveTop - 10 * (layout.rows - 1)) / layout.rows;
  const compact = fitted < 76 && fitted >= COMPACT_ROW_PX;
  const w = layout.tileWidth;
  const h = compact ? fitted : layout.tileHeight;
  const record = values as unknown as Record<string, number>;
  const tiles = keys.map((key) => {
    const def = CALL_KPI_BY_KEY[key];
    const value = record[key];
    const hit = evaluateAlerts(widget, key, value);
    const status = key === 'sl' ? goalStatus(value, goal) : null;
    const foot = hit
      ? key === 'sl'
        ? hit.phrase
        : `${def.foot ?? ''} · ${hit.phrase}`
      : status
        ? status.withGoal
        : (def.foot ?? '');
    return {
      key,
      def,
      value,
      text: formatCallMetric(key, value),
      hit,
      status,
      foot,
      title: def.tile ?? def.long,
    };
  });
  const t = clamp(Math.min(w / 11, h / 8), 12, 17);
  const l1 = Math.max(1, ...tiles.map((x) => estimateLines(x.title, t, w - 24)));
  const l2 = Math.max(
    1,
    ...tiles.map((x) => estimateLines(x.foot, 11.5, w - 24 - (x.hit || x.status ? 18 : 0))),
  );
  const room = h - 20 - l1 * t * 1.25 - l2 * 11.5 * 1.35 - 12;
  const groupFont = (group: typeof tiles) =>
    clamp(Math.min(room, (w - 26) / Math.max(1.8, ...group.map((x) => textWidthEm(x.text)))), 18, 88);
  const durations = tiles.filter((x) => x.def.kind === 'duration');
  const others = tiles.filter((x) => x.def.kind !== 'duration');
  // Rounded down: a size rounded up would run the widest figure past its tile's edge.
  // A single line gives its figure up to half the tile's width and the height of the row.
  const compactFont = (group: typeof tiles) =>
    clamp(
      Math.min(h - 14, (0.5 * (w - 24)) / Math.max(1.8, ...group.map((x) => textWidthEm(x.text)))),
      13,
      40,
    );
  const durationFont = Math.floor(compact ? compactFont(durations) : groupFont(durations));
  const otherFont = Math.floor(compact ? compactFont(others) : groupFont(others));
  const titleFont = compact ? Math.min(13, Math.round(t)) : Math.round(t);
  return (
    <div
      className="grid gap-[10px] p-3"
      style={{
        gridTemplateColumns: `repeat(${layout.columns}, minmax(0, 1fr))`,
        gridAutoRows: Math.floor(h),
      }}
      data-compact={compact || undefined}
      data-columns={layout.columns}
      data-rows={layout.rows}
    >
      {tiles.map((x) => (
        <KpiTile
          key={x.key}
          k={x.key}
          def={x.def}
          text={x.text}
          title={x.title}
          foot={x.foot}
          hit={x.hit}
          status={x.status}
          titleFont={titleFont}
          valueFont={x.def.kind === 'duration' ? durationFont : otherFont}
          theme={theme}
          compact={compact}
        />
      ))}
    </div>
  );
}

/**
 * The live agents card as a table: its columns, its rows (each drawn again only when what it shows
 * changes) and the times that run on the list's clock rather than drawing their rows every second.
 */
import { memo, type ReactNode } from 'react';
import { evaluateAgentTimeAlerts, evaluateAlerts, hasAlertRule } from '../alerts/alertRules';
import { AlertPill } from '../alerts/alertStyle';
import { AGENT_COLUMNS, DEFAULT_AGENT_COLUMNS } from '../catalogues/metrics';
import { formatSigned } from '../data/formatters';
import type { DashboardData } from '../data/dashboardTypes';
import type { AgentKind } from '../data/metrics';
import type { Widget } from '../model/dashboardModel';
import { AgentStatePill } from './AgentStatePill';
import { ListClock, useListSeconds } from './listClock';
import { formatWidgetCount, formatWidgetDuration, textWidthEm, TABLE_CLASS } from './formats';
import type { WidgetProps } from './widgetProps';
import { SortableHeader } from './shared';
import { type AgentRow, rowSeconds, agentRows, sortedAgentRows, stateRuns } from './agentRows';
import { timeLook, AgentNameButton, NoAgentsNotice, dim, sameList, liveCellClass } from './agentCells';
import { proportionalEm, durationEm, hasRules, widestRows, PILL_EM, statePillEm } from './cellWidths';
import { SpacerBody, useTableWindow } from './tableWindow';

/**
 * Seconds since `since` at the list's clock, as hh:mm:ss, with the card's rule as a pill when one holds.
 * `still`: a copy in a sizing row, whose width moves with the pill and the hours' digits only (the digits are
 * all as wide), so its text is left as drawn until one of those changes.
 */
function AgentSeconds({
  since,
  kind,
  metric,
  widget,
  still,
}: {
  since: string | null;
  kind: AgentKind;
  metric: 'time' | 'connected';
  widget: Widget;
  still?: boolean;
}) {
  const hitAt = (secs: number) =>
    metric === 'time'
      ? evaluateAgentTimeAlerts(widget, kind, secs)
      : evaluateAlerts(widget, 'connected', secs);
  const { secs, textRef } = useListSeconds(
    since,
    (s) => timeLook(s, still, hitAt),
    still ? null : formatWidgetDuration,
  );
  if (secs < 0) return <span className={dim}>—</span>;
  const hit = hitAt(secs);
  const text = <span ref={textRef}>{formatWidgetDuration(secs)}</span>;
  return hit ? <AlertPill hit={hit}>{text}</AlertPill> : text;
}

const tableColumns = new WeakMap<
  Widget,
  { surveys: boolean; columns: Array<(typeof AGENT_COLUMNS)[number]> }
>();

/** The table's columns; the same list while the card and the survey switch stay, so rows compare it at once. */
export function agentTableColumns(widget: Widget, data: DashboardData) {
  const surveys = !!data.surveysEnabled;
  const known = tableColumns.get(widget);
  if (known && known.surveys === surveys) return known.columns;
  const chosen =
    Array.isArray(widget.columns) && widget.columns.length ? widget.columns : DEFAULT_AGENT_COLUMNS;
  const columns = AGENT_COLUMNS.filter((c) => chosen.includes(c.key) && (!c.survey || surveys));
  tableColumns.set(widget, { surveys, columns });
  return columns;
}

interface AgentTableRowProps {
  row: AgentRow;
  columns: ReturnType<typeof agentTableColumns>;
  widget: Widget;
  onAgent?: (n: string) => void;
  /** Place in the whole list (header rows counted), told to assistive technology while rows are left out. */
  rowIndex?: number;
  /** A copy that only gives the columns their widths: no agent mark, never seen. */
  sizer?: boolean;
}

function AgentTableRowView({ row: r, columns, widget, onAgent, rowIndex, sizer }: AgentTableRowProps) {
  return (
    <tr
      data-agent={sizer ? undefined : r.number}
      aria-rowindex={rowIndex}
      data-logged-out={r.live.kind === 'logged_out' || undefined}
      // Softer text, not a faded row: a faded row's name and figures would read under 4.5:1.
      className={r.live.kind === 'logged_out' ? 'text-fg-2' : undefined}
    >
      <AgentTableCells row={r} columns={columns} widget={widget} onAgent={onAgent} sizer={sizer} />
    </tr>
  );
}

type AgentTableCellsProps = Omit<AgentTableRowProps, 'rowIndex'>;

/** A row's cells, apart from the row: an agent moving above it changes its place, not what it shows. */
function AgentTableCellsView({ row: r, columns, widget, onAgent, sizer }: AgentTableCellsProps) {
  const wfmRule = hasAlertRule(widget, 'wfmOut');
  const cell = (r: AgentRow, key: string): ReactNode => {
    switch (key) {
      case 'state':
        return <AgentStatePill kind={r.live.kind} />;
      case 'name':
        return (
          <span className="font-semibold">
            <AgentNameButton name={r.name} number={r.number} onAgent={onAgent} />
          </span>
        );
      case 'time':
      case 'connected':
        return (
          <AgentSeconds
            since={key === 'time' ? r.since : r.loggedInAt}
            kind={r.live.kind}
            metric={key}
            widget={widget}
            still={sizer}
          />
        );
      case 'wfmOut': {
        if (r.wfmOut < 0)
          return (
            <span className={dim} title={r.wfmIn ? 'Dentro da escala' : 'Sem escala hoje'}>
              —
            </span>
          );
        const hit = evaluateAlerts(widget, 'wfmOut', r.wfmOut);
        const text = formatWidgetDuration(r.wfmOut);
        if (hit) return <AlertPill hit={hit}>{text}</AlertPill>;
        return (
          <span
            className={wfmRule ? undefined : 'font-semibold'}
            style={wfmRule ? undefined : { color: 'rgb(var(--c-danger))' }}
            title={r.wfmExpected ? `Previsto na escala: ${r.wfmExpected}` : undefined}
          >
            {text}
          </span>
        );
      }
      case 'wfmPct': {
        if (r.wfmPct < 0) return <span className={dim}>—</span>;
        const hit = evaluateAlerts(widget, 'wfmPct', r.wfmPct);
        return hit ? <AlertPill hit={hit}>{`${r.wfmPct}%`}</AlertPill> : `${r.wfmPct}%`;
      }
      case 'surveyNps':
      case 'surveyAnswers': {
        const v = r[key];
        if (!Number.isFinite(v)) return <span className={dim}>—</span>;
        const text = key === 'surveyNps' ? formatSigned(v) : formatWidgetCount(v);
        const hit = evaluateAlerts(widget, key, v);
        if (hit) return <AlertPill hit={hit}>{text}</AlertPill>;
        return key === 'surveyAnswers' && v === 0 ? <span className={dim}>{text}</span> : text;
      }
      default: {
        const text = String((r as unknown as Record<string, unknown>)[key] ?? '');
        return text ? text : <span className={dim}>—</span>;
      }
    }
  };
  return columns.map((c) => (
    <td key={c.key} className={liveCellClass(c.left, c.mono)}>
      {cell(r, c.key)}
    </td>
  ));
}

const sameCells = (a: AgentTableCellsProps, b: AgentTableCellsProps) =>
  (a.row === b.row || a.row.sig === b.row.sig) &&
  a.widget === b.widget &&
  a.onAgent === b.onAgent &&
  a.sizer === b.sizer &&
  sameList(a.columns, b.columns);

const AgentTableCells = memo(AgentTableCellsView, sameCells);

const AgentTableRow = memo(AgentTableRowView, (a, b) => sameCells(a, b) && a.rowIndex === b.rowIndex);

const rowWidths = new WeakMap<AgentRow, { columns: readonly { key: string }[]; em: Float64Array }>();

/** The row's widths in the columns but the two times, which come from the clock. */
function fixedWidths(widget: Widget, r: AgentRow, columns: readonly { key: string }[]): Float64Array {
  const known = rowWidths.get(r);
  if (known && known.columns === columns) return known.em;
  const em = new Float64Array(columns.length);
  columns.forEach((c, i) => {
    if (c.key !== 'time' && c.key !== 'connected') em[i] = rowCellWidth(widget, r, c.key, 0);
  });
  rowWidths.set(r, { columns, em });
  return em;
}

function rowCellWidth(widget: Widget, r: AgentRow, key: string, now: number): number {
  switch (key) {
    case 'state':
      return statePillEm(r.live.kind);
    case 'name':
      return proportionalEm(r.name) * 1.06;
    case 'time':
    case 'connected': {
      const secs = rowSeconds(r, key, now);
      if (secs < 0) return 1;
      const hit =
        hasRules(widget) &&
        (key === 'time'
          ? evaluateAgentTimeAlerts(widget, r.live.kind, secs)
          : evaluateAlerts(widget, 'connected', secs));
      return durationEm(secs) + (hit ? PILL_EM : 0);
    }
    case 'wfmOut':
      return r.wfmOut < 0 ? 1 : durationEm(r.wfmOut) + PILL_EM;
    case 'wfmPct':
      return r.wfmPct < 0 ? 1 : textWidthEm(`${r.wfmPct}%`) + PILL_EM;
    case 'surveyNps':
    case 'surveyAnswers':
      return Number.isFinite(r[key]) ? textWidthEm(String(r[key])) + 1 + PILL_EM : 1;
    default:
      return proportionalEm(String((r as unknown as Record<string, unknown>)[key] ?? ''));
  }
}

export function AgentTable(props: WidgetProps) {
  const rows = agentRows(props.widget, props.data);
  if (rows.length === 0) return <NoAgentsNotice />;
  return <AgentTableView {...props} rows={rows} />;
}

function AgentTableView({
  widget,
  data,
  width,
  height,
  onChange,
  onAgent,
  rows,
}: WidgetProps & { rows: AgentRow[] }) {
  const columns = agentTableColumns(widget, data);
  const sort = widget.sort ?? { key: 'state', dir: 1 as const };
  const now = data.now;
  const sorted = sortedAgentRows(rows, sort, now);
  const { tableRef, headRef, rowPx, win, shown } = useTableWindow(sorted, width, height);
  const placeOf = new Map(shown.map((r, i) => [r, i]));
  const clocked = columns.map((c) => (c.key === 'time' || c.key === 'connected' ? c.key : null));
  const sizers = win.windowed
    ? widestRows(sorted, columns.length, (r, widths) => {
        const fixed = fixedWidths(widget, r, columns);
        for (let c = 0; c < columns.length; c++) {
          const key = clocked[c];
          widths[c] = key ? rowCellWidth(widget, r, key, now) : fixed[c];
        }
      })
    : [];
  return (
    <ListClock now={now}>
      <table
        ref={tableRef}
        className={TABLE_CLASS}
        aria-rowcount={win.windowed ? sorted.length + 1 : undefined}
      >
        <thead ref={headRef}>
          <tr>
            {columns.map((c) => (
              <SortableHeader
                key={c.key}
                label={c.label}
                title={c.title}
                colKey={c.key}
                left={c.left}
                defaultDir={c.left ? 1 : -1}
                widget={widget}
                onChange={onChange}
              />
            ))}
          </tr>
        </thead>
        {win.start > 0 && <SpacerBody height={win.start * rowPx} span={columns.length} />}
        {(sort.key === 'state' ? stateRuns(shown) : [{ kind: 'all', rows: shown }]).map((run) => (
          <tbody key={run.kind}>
            {run.rows.map((r) => (
              <AgentTableRow
                key={r.number}
                row={r}
                columns={columns}
                widget={widget}
                onAgent={onAgent}
                rowIndex={win.windowed ? win.start + placeOf.get(r)! + 2 : undefined}
              />
            ))}
          </tbody>
        ))}
        {win.end < sorted.length && (
          <SpacerBody height={(sorted.length - win.end) * rowPx} span={columns.length} />
        )}
        {sizers.length > 0 && (
          <tbody aria-hidden="true" style={{ visibility: 'collapse' }}>
            {sizers.map((r, slot) => (
              // Keyed by place: a new widest row takes an old one's elements instead of new ones.
              <AgentTableRow key={slot} row={r} columns={columns} widget={widget} sizer />
            ))}
          </tbody>
        )}
      </table>
    </ListClock>
  );
}

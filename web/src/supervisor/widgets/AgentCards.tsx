/**
 * The live agents card as a grid of cards, in state order, drawn only near what is seen: a rule on the
 * time in the state colours the whole card, which is drawn again when the rule's verdict changes.
 */
import { memo, useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { cn } from '../../core/ui/cn';
import {
  evaluateAgentTimeAlerts,
  evaluateAlerts,
  hasAlertRule,
  strongestAlert,
  type AlertHit,
} from '../alerts/alertRules';
import { alertBlinkClass, alertInk, alertStyle } from '../alerts/alertStyle';
import type { Widget } from '../model/dashboardModel';
import { AgentStatePill } from './AgentStatePill';
import { ListClock, useListSeconds } from './listClock';
import { AGENT_STATE_LEGEND, formatWidgetDuration } from './formats';
import type { WidgetProps } from './widgetProps';
import { useRowWindow } from './rowWindow';
import { type AgentRow, agentRows, sortedAgentRows, stateRuns } from './agentRows';
import { timeLook, NoAgentsNotice } from './agentCells';

const noTime = (secs: number) => secs < 0;

/** A card's time in its state, without rules on it. */
function AgentElapsed({ since }: { since: string | null }) {
  const { secs, textRef } = useListSeconds(since, noTime, formatWidgetDuration);
  return secs < 0 ? '—' : <span ref={textRef}>{formatWidgetDuration(secs)}</span>;
}

const hasTimeRule = (widget: Widget) =>
  Array.isArray(widget.alerts) &&
  widget.alerts.some((r) => {
    const metric = (r as { metric?: unknown } | null)?.metric;
    return typeof metric === 'string' && (metric === 'time' || metric.startsWith('time:'));
  });

interface AgentCardProps {
  row: AgentRow;
  widget: Widget;
  onAgent?: (n: string) => void;
}

function AgentCardView(props: AgentCardProps) {
  return hasTimeRule(props.widget) ? (
    <ClockedAgentCard {...props} />
  ) : (
    <AgentCardBody {...props} time={null} />
  );
}

/** A rule on the time colours the whole card: the card is drawn again when the rule's verdict changes. */
function ClockedAgentCard(props: AgentCardProps) {
  const { row: r, widget } = props;
  const { secs, textRef } = useListSeconds(
    r.since,
    (s) => timeLook(s, false, (t) => evaluateAgentTimeAlerts(widget, r.live.kind, t)),
    formatWidgetDuration,
  );
  return <AgentCardBody {...props} time={secs} timeRef={textRef} />;
}

/**
 * `time`: the seconds in the state when a rule reads them, their text in `timeRef`; null leaves the clock to
 * the time text alone.
 */
function AgentCardBody({
  row: r,
  widget,
  onAgent,
  time,
  timeRef,
}: AgentCardProps & { time: number | null; timeRef?: RefObject<HTMLSpanElement | null> }) {
  const wfmRule = hasAlertRule(widget, 'wfmOut');
  const timeHit = time != null && time >= 0 ? evaluateAgentTimeAlerts(widget, r.live.kind, time) : null;
  const wfmHit = r.wfmOut >= 0 ? evaluateAlerts(widget, 'wfmOut', r.wfmOut) : null;
  const hit: AlertHit | null = strongestAlert([timeHit, wfmHit]);
  const Icon = hit?.color.Icon;
  const open = () => onAgent?.(r.number);
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      open();
    }
  };
  return (
    <div
      key={r.number}
      data-agent={r.number}
      data-logged-out={r.live.kind === 'logged_out' || undefined}
      title={hit?.title}
      role={onAgent ? 'button' : undefined}
      tabIndex={onAgent ? 0 : undefined}
      onClick={onAgent ? open : undefined}
      onKeyDown={onAgent ? onKey : undefined}
      className={cn(
        'relative overflow-hidden rounded-lg border border-line bg-surface-2 py-2 pl-3.5 pr-2.5',
        onAgent &&
          'cursor-pointer hover:ring-2 hover:ring-primary-400 focus:outline-none focus-visible:ring-2 focus-visible:ring-primary-400',
        // Logged out: an outline of its own rather than a faded card, whose texts would drop under 4.5:1.
        r.live.kind === 'logged_out' && 'border-dashed border-line-strong bg-surface',
        alertBlinkClass(hit),
      )}
      style={hit ? alertStyle(hit) : undefined}
    >
      <span
        aria-hidden="true"
        className="absolute inset-y-0 left-0 w-1"
        style={{ background: AGENT_STATE_LEGEND[r.live.kind].color }}
      />
      <div className="flex items-center gap-1 truncate font-semibold" title={r.name}>
        <span className="truncate">{r.name}</span>
        {Icon && hit && <Icon size={13} aria-hidden="true" style={{ color: alertInk(hit) }} />}
      </div>
      <div className="truncate text-[11.5px] text-fg-3">
        {r.number}
        {r.ext ? ` · Ramal ${r.ext}` : ''}
      </div>
      <div className="mt-1.5 flex items-center justify-between gap-2">
        <AgentStatePill kind={r.live.kind} />
        <span
          className={cn('shrink-0 whitespace-nowrap font-mono text-[12.5px]', hit && 'font-semibold')}
          style={hit ? { color: alertInk(hit) } : undefined}
          data-clip-check
        >
          {time == null ? (
            <AgentElapsed since={r.since} />
          ) : time < 0 ? (
            '—'
          ) : (
            <span ref={timeRef}>{formatWidgetDuration(time)}</span>
          )}
        </span>
      </div>
      <div className="mt-1 truncate text-[11.5px] text-fg-2">
        {r.live.kind === 'paused' ? r.reason || 'Pausa' : r.queues}
      </div>
      {r.wfmOut >= 0 && (
        <div
          className="mt-0.5 truncate text-[11.5px]"
          title={r.wfmExpected ? `Previsto na escala: ${r.wfmExpected}` : undefined}
          style={
            wfmHit ? { color: alertInk(wfmHit) } : wfmRule ? undefined : { color: 'rgb(var(--c-danger))' }
          }
        >
          Fora da escala há {formatWidgetDuration(r.wfmOut)}
        </div>
      )}
    </div>
  );
}

const AgentCard = memo(
  AgentCardView,
  (a, b) => (a.row === b.row || a.row.sig === b.row.sig) && a.widget === b.widget && a.onAgent === b.onAgent,
);

// The card grid: its padding (p-3), its gap (gap-2.5), the narrowest card, and a card's height with and
// without the schedule line until cards have been measured on screen.
const GRID_PAD_PX = 12;
const GRID_GAP_PX = 10;
const CARD_MIN_PX = 176;
const CARD_PX = { plain: 100, wfm: 118 };

const hasWfmLine = (r: AgentRow) => r.wfmOut >= 0;

export function AgentCards(props: WidgetProps) {
  const rows = agentRows(props.widget, props.data);
  if (rows.length === 0) return <NoAgentsNotice />;
  return <AgentCardGrid {...props} rows={rows} />;
}

function AgentCardGrid({ widget, data, width, height, onAgent, rows }: WidgetProps & { rows: AgentRow[] }) {
  const gridRef = useRef<HTMLDivElement>(null);
  const ordered = sortedAgentRows(rows, { key: 'state', dir: 1 }, data.now);
  // A first guess from the card's width (a scrollbar's room taken off), corrected from the drawn grid.
  const [perLine, setPerLine] = useState(() =>
    Math.max(1, Math.floor((width - 16 - 2 * GRID_PAD_PX + GRID_GAP_PX) / (CARD_MIN_PX + GRID_GAP_PX))),
  );
  const [cardPx, setCardPx] = useState(CARD_PX);
  const lines = Math.ceil(ordered.length / perLine);
  const tops = [0];
  for (let line = 0; line < lines; line++) {
    let wfm = false;
    for (let i = line * perLine; i < Math.min(ordered.length, (line + 1) * perLine) && !wfm; i++)
      wfm = hasWfmLine(ordered[i]);
    tops.push(tops[line] + (wfm ? cardPx.wfm : cardPx.plain) + GRID_GAP_PX);
  }
  const layoutKey = `${width}x${height}`;
  const win = useRowWindow(gridRef, tops, height, layoutKey, 'top', GRID_PAD_PX);
  const measured = useRef({ key: '', plain: false, wfm: false });
  const shown = win.windowed ? ordered.slice(win.start * perLine, win.end * perLine) : ordered;

  useEffect(() => {
    const grid = gridRef.current;
    if (!win.windowed || !grid) return;
    // Measured once per card size: reading the layout after every commit would lay the page out again.
    const done = measured.current;
    if (done.key !== layoutKey) {
      measured.current = { key: layoutKey, plain: false, wfm: false };
      const columns = getComputedStyle(grid).gridTemplateColumns.split(' ').filter(Boolean).length;
      if (columns > 0 && columns !== perLine) {
        setPerLine(columns);
        return;
      }
    }
    if (done.plain && done.wfm) return;
    // Cards stretch to their line's height: a line's first card tells the height of its kind of line.
    const drawn = grid.querySelectorAll('[data-agent]');
    const next = { ...cardPx };
    for (let i = 0; i < shown.length; i += perLine) {
      const kind = shown.slice(i, i + perLine).some(hasWfmLine) ? 'wfm' : 'plain';
      if (measured.current[kind]) continue;
      const h = drawn[i]?.getBoundingClientRect().height ?? 0;
      if (h > 0) {
        next[kind] = h;
        measured.current[kind] = true;
      }
    }
    if (Math.abs(next.plain - cardPx.plain) > 0.01 || Math.abs(next.wfm - cardPx.wfm) > 0.01) setCardPx(next);
  }, [win.windowed, layoutKey, perLine, cardPx, shown]);

  return (
    <ListClock now={data.now}>
      <div
        ref={gridRef}
        className="grid gap-2.5 p-3"
        // 196 px, not less: the longest state ("Conversando") and a running time must both read on one line.
        style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(196px, 1fr))' }}
      >
        {win.start > 0 && (
          <div aria-hidden="true" style={{ gridColumn: '1 / -1', height: tops[win.start] - GRID_GAP_PX }} />
        )}
        {stateRuns(shown).map((run) => (
          <div key={run.kind} className="contents">
            {run.rows.map((r) => (
              <AgentCard key={r.number} row={r} widget={widget} onAgent={onAgent} />
            ))}
          </div>
        ))}
        {win.end < lines && (
          <div
            aria-hidden="true"
            style={{ gridColumn: '1 / -1', height: tops[lines] - tops[win.end] - GRID_GAP_PX }}
          />
        )}
      </div>
    </ListClock>
  );
}

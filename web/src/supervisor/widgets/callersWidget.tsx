/**
 * The calls waiting in the card's queues: each caller's queue, place, number, name and wait; the wait ticks
 * every second without drawing the caller's other cells again.
 */
import { memo } from 'react';
import { PhoneIncoming } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { useSessionStore } from '../../session/sessionStore';
import { EmptyState } from '../../core/ui/EmptyState';
import { evaluateAlerts, hasAlertRule } from '../alerts/alertRules';
import { AlertPill } from '../alerts/alertStyle';
import { elapsedSeconds, widgetQueueNumbers } from '../data/metrics';
import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';
import { TABLE_CELL_CLASS, formatWidgetDuration, sortRows, TABLE_CLASS } from './formats';
import type { WidgetProps } from './widgetProps';
import { ServerUpdateNotice, SortableHeader } from './shared';
import { queueName } from './callWidgets';

export interface WaitingCallerRow {
  key: string;
  queue: string;
  position: number;
  caller: string;
  name: string;
  wait: number;
}

export function waitingCallerRows(widget: Widget, data: DashboardData): WaitingCallerRow[] {
  const rows: WaitingCallerRow[] = [];
  // A caller keeps its row as the ones ahead are answered (a key with the position would make every row
  // behind anew; the joining time moves with the server clock's estimate); the same number twice in one
  // queue gets its place among them in the key.
  const seen = new Map<string, number>();
  for (const q of widgetQueueNumbers(widget, data)) {
    for (const c of data.callers[q] ?? []) {
      const id = `${q}-${c.callerId}`;
      const n = (seen.get(id) ?? 0) + 1;
      seen.set(id, n);
      rows.push({
        key: n === 1 ? id : `${id}-${n}`,
        queue: queueName(data, q),
        position: c.position,
        caller: c.callerId,
        name: c.callerName && c.callerName !== c.callerId ? c.callerName : '',
        wait: elapsedSeconds(c.joinedAt, data.now),
      });
    }
  }
  return rows;
}

interface CallersHeadProps {
  widget: Widget;
  onChange: WidgetProps['onChange'];
  redLimit: number | null;
}

// The waits tick every second; the headers change only with the card's sort, its rules or the answer target.
function CallersHeadView({ widget, onChange, redLimit }: CallersHeadProps) {
  const head = (label: string, key: string, left: boolean, dir: 1 | -1, title?: string) => (
    <SortableHeader
      label={label}
      colKey={key}
      left={left}
      defaultDir={dir}
      widget={widget}
      onChange={onChange}
      title={title}
    />
  );
  return (
    <thead>
      <tr>
        {head('Fila', 'queue', true, 1)}
        {head('Posição', 'position', false, 1)}
        {head('Número', 'caller', true, 1)}
        {head('Nome', 'name', true, 1)}
        {head(
          'Tempo na fila',
          'wait',
          false,
          -1,
          redLimit != null ? `Prazo de atendimento: ${redLimit} s` : undefined,
        )}
      </tr>
    </thead>
  );
}

const CallersHead = memo(CallersHeadView);

interface CallerCellsProps {
  widget: Widget;
  queue: string;
  position: number;
  caller: string;
  name: string;
  /** Alerted cells take their colours from the theme when drawn. */
  theme: string;
}

const QUEUE_CELL_CLASS = cn(TABLE_CELL_CLASS, 'text-left font-semibold');
const POSITION_CELL_CLASS = cn(TABLE_CELL_CLASS, 'text-center');
const CALLER_CELL_CLASS = cn(TABLE_CELL_CLASS, 'text-left font-mono');
const CALLER_NAME_CLASS = cn(TABLE_CELL_CLASS, 'text-left');
const NO_CALLER_NAME_CLASS = cn(TABLE_CELL_CLASS, 'text-left', 'text-fg-3');
const WAIT_CELL_CLASS = cn(TABLE_CELL_CLASS, 'text-center font-mono font-semibold');

// Only the wait moves every second; a caller's other cells draw when they change.
function CallerCellsView({ widget, queue, position, caller, name }: CallerCellsProps) {
  const positionHit = evaluateAlerts(widget, 'position', position);
  return (
    <>
      <td className={QUEUE_CELL_CLASS}>{queue}</td>
      <td className={POSITION_CELL_CLASS}>
        {positionHit ? <AlertPill hit={positionHit}>{`${position}º`}</AlertPill> : `${position}º`}
      </td>
      <td className={CALLER_CELL_CLASS}>{caller || '—'}</td>
      <td className={name ? CALLER_NAME_CLASS : NO_CALLER_NAME_CLASS}>{name || '—'}</td>
    </>
  );
}

const CallerCells = memo(CallerCellsView);

export function CallersWidget({ widget, data, onChange }: WidgetProps) {
  const theme = useSessionStore((s) => s.theme);
  if (!data.callersSupported) return <ServerUpdateNotice />;
  const target = data.sla?.answer_target_sec;
  const redLimit =
    !hasAlertRule(widget, 'wait') && typeof target === 'number' && Number.isFinite(target) ? target : null;
  const rows = waitingCallerRows(widget, data);
  if (rows.length === 0) {
    return <EmptyState compact icon={PhoneIncoming} title="Nenhuma chamada esperando" className="h-full" />;
  }
  const sort = widget.sort ?? { key: 'wait', dir: -1 as const };
  const sorted = sortRows(rows, sort, (r, key) => (r as unknown as Record<string, unknown>)[key]);
  return (
    <table className={TABLE_CLASS}>
      <CallersHead widget={widget} onChange={onChange} redLimit={redLimit} />
      <tbody>
        {sorted.map((r) => {
          const waitHit = r.wait >= 0 ? evaluateAlerts(widget, 'wait', r.wait) : null;
          const waitText = r.wait < 0 ? '—' : formatWidgetDuration(r.wait);
          const late = redLimit != null && r.wait > redLimit;
          return (
            <tr key={r.key} data-caller={r.caller}>
              <CallerCells
                widget={widget}
                queue={r.queue}
                position={r.position}
                caller={r.caller}
                name={r.name}
                theme={theme}
              />
              <td
                className={WAIT_CELL_CLASS}
                data-late={late ? 'true' : undefined}
                style={late && !waitHit ? { color: 'var(--viz-critical)' } : undefined}
              >
                {waitHit ? <AlertPill hit={waitHit}>{waitText}</AlertPill> : waitText}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

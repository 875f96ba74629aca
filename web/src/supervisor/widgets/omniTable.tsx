import type { ReactNode } from 'react';
import { cn } from '../../core/ui/cn';
import { evaluateAlerts } from '../alerts/alertRules';
import { AlertPill } from '../alerts/alertStyle';
import type { MetricDef } from '../catalogues/metrics';
import type { Widget } from '../model/dashboardModel';
import { TABLE_CELL_CLASS, sortRows, TABLE_CLASS } from './formats';
import { SortableHeader } from './shared';

export interface MetricTableRow {
  key: string;
  name: string;
  /** Drawn after the name: a number, a kind, an icon. */
  extra?: ReactNode;
  /** Drawn in place of the plain name. */
  nameCell?: ReactNode;
  v: Record<string, number>;
}

export interface MetricTableProps {
  widget: Widget;
  onChange: (edit: (widget: Widget) => void) => void;
  head: string;
  columns: readonly string[];
  defs: Record<string, MetricDef>;
  fmt: (key: string, value: number) => string;
  rows: readonly MetricTableRow[];
  /** The highlighted first row; it never moves with the sort. */
  total?: { name: string; v: Record<string, number> } | null;
  greyMissing?: boolean;
}

/** A sortable table of one name column and metric columns, with alert pills, as the omnichannel widgets draw it. */
export function MetricTable({
  widget,
  onChange,
  head,
  columns,
  defs,
  fmt,
  rows,
  total,
  greyMissing,
}: MetricTableProps) {
  const sorted = sortRows(rows, widget.sort, (r, key) => (key === 'name' ? r.name : r.v[key]));
  const cells = (v: Record<string, number>, bold: boolean) =>
    columns.map((k) => {
      const value = v[k];
      const hit = evaluateAlerts(widget, k, value);
      const text = fmt(k, value);
      return (
        <td
          key={k}
          className={cn(
            TABLE_CELL_CLASS,
            'text-center',
            defs[k]?.kind === 'duration' && 'font-mono',
            bold && 'font-semibold',
            greyMissing && !Number.isFinite(value) && 'text-fg-3',
          )}
        >
          {hit ? <AlertPill hit={hit}>{text}</AlertPill> : text}
        </td>
      );
    });
  return (
    <table className={TABLE_CLASS}>
      <thead>
        <tr>
          <SortableHeader
            label={head}
            colKey="name"
            left
            defaultDir={1}
            widget={widget}
            onChange={onChange}
          />
          {columns.map((k) => (
            <SortableHeader
              key={k}
              label={defs[k]?.label ?? k}
              title={defs[k]?.long}
              colKey={k}
              widget={widget}
              onChange={onChange}
            />
          ))}
        </tr>
      </thead>
      <tbody>
        {total && (
          <tr data-row="total" className="bg-selected/60">
            <td className={cn(TABLE_CELL_CLASS, 'font-semibold')}>{total.name}</td>
            {cells(total.v, true)}
          </tr>
        )}
        {sorted.map((r) => (
          <tr key={r.key} data-row={r.key}>
            <td className={cn(TABLE_CELL_CLASS, 'max-w-[260px] truncate')}>
              {r.nameCell ?? (
                <>
                  <span className="font-semibold">{r.name}</span>
                  {r.extra}
                </>
              )}
            </td>
            {cells(r.v, false)}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export const hourLabel = (h: number) => `${h}h`;
const two = (n: number) => String(n).padStart(2, '0');
export const hourTitle = (h: number) => `${two(h)}:00 às ${two(h + 1)}:00`;

import { ChevronLeft, ChevronRight, Mic, Table2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { Chip } from '../../core/ui/Chip';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { ScrollPane } from '../../core/ui/ScrollPane';
import { cn } from '../../core/ui/cn';
import {
  BOT_OUTCOME_BADGES,
  CHAT_OUTCOME_BADGES,
  NPS_CLASS_BADGES,
  SURVEY_STATUS_BADGES,
  TRANSFERRED_CALLS_HINT,
  TRANSFERRED_CALL_HINT,
  badgeOf,
  type BadgeMap,
} from '../../supervisor/data/labels';
import {
  formatCount,
  formatDayWeekday,
  formatStampShort,
  pad2,
  timePart,
} from '../../supervisor/data/formatters';
import { formulaExample, type ReportCatalog } from '../model/catalog';
import type { SortCriterion } from '../model/definition';
import { CALL_RESULT_BADGES, MOOD_BADGES } from '../model/labels';
import {
  isAgentTransferredRow,
  isDetailRows,
  isSurveyRow,
  rowKeyText,
  type KeyColumn,
  type ReportField,
  type ResultRow,
} from '../model/types';
import { callAgentText, cellText, groupBands, numericText, sortedRows, totalsCellText } from '../run/cells';
import { isSingleDay, resultFields, resultKeyColumns, type ReportResult } from '../run/run';
import {
  PAGE_SIZE,
  activeCriterion,
  drillColumn,
  drillTargetOf,
  headerClick,
  isNumericKind,
  pageCount,
  pageRangeText,
  rowCountText,
  voiceCommentText,
  type PauseDrillTarget,
} from './tableRules';

export interface ReportTableProps {
  cat: ReportCatalog;
  result: ReportResult;
  lead: SortCriterion | null;
  onSort: (criterion: SortCriterion) => void;
  page: number;
  onPage: (page: number) => void;
  onDrill: (target: PauseDrillTarget) => void;
  onOpenSession?: (row: ResultRow) => void;
  onOpenRun?: (row: ResultRow) => void;
}

const MEDIUM_KEYS = ['queue', 'agent', 'reason', 'question', 'survey'];
const dim = 'text-fg-3';
const Dash = () => <span className={dim}>—</span>;
const mono = 'font-mono tabular-nums';

function isText(v: unknown): v is string {
  return typeof v === 'string' && v !== '';
}

function ShortStamp({ v }: { v: unknown }) {
  if (typeof v !== 'string') return <Dash />;
  return <span className={cn(mono, 'text-fg-2')}>{`${v.slice(8, 10)}/${v.slice(5, 7)} ${timePart(v)}`}</span>;
}

function BadgeChip({ map, v, plain = true }: { map: BadgeMap; v: unknown; plain?: boolean }) {
  const badge = badgeOf(map, v);
  if (badge) return <Chip tone={badge.tone}>{badge.label}</Chip>;
  if (isText(v) && plain) return <>{v}</>;
  return <Dash />;
}

function textOrDash(text: string, dimmed = false) {
  return text ? <span className={dimmed ? dim : undefined}>{text}</span> : <Dash />;
}

interface Cell {
  node: ReactNode;
  right?: boolean;
  wrap?: string;
  title?: string;
}

function fieldCell(field: ReportField, row: ResultRow, result: ReportResult): Cell {
  const v = row[field.key];
  const { type, rowsBy } = result.report;
  const k = field.key;
  if (field.kind === 'stamp') {
    if (typeof v === 'string')
      return { node: <span className={mono}>{formatStampShort(v, isSingleDay(result, row))}</span> };
    if (k === 'last_logout' && row.still_logged === true) return { node: <Chip tone="info">logado</Chip> };
    return { node: <Dash /> };
  }
  if (type === 'pauses') {
    if (k === 'day') return { node: textOrDash(typeof v === 'string' ? formatDayWeekday(v) : '') };
    if (k === 'start')
      return { node: typeof v === 'string' ? <span className={mono}>{timePart(v)}</span> : <Dash /> };
    if (k === 'end') {
      return {
        node:
          typeof v === 'string' ? (
            <span className={mono}>{timePart(v)}</span>
          ) : (
            <Chip tone="info">em andamento</Chip>
          ),
      };
    }
  }
  if (type === 'calls') {
    if (k === 'entered_at') return { node: <ShortStamp v={v} /> };
    if (k === 'result') return { node: <BadgeChip map={CALL_RESULT_BADGES} v={v} /> };
    if (k === 'agent') {
      const text = callAgentText(row);
      return { node: textOrDash(text, row.agent_hidden === true) };
    }
    if (k === 'caller') return { node: isText(v) ? <span className={mono}>{v}</span> : <Dash /> };
  }
  if (type === 'tandu') {
    if (k === 'started_at') return { node: <ShortStamp v={v} /> };
    if (k === 'mood') return { node: <BadgeChip map={MOOD_BADGES} v={v} plain={false} /> };
    if (k === 'remote_number') return { node: isText(v) ? <span className={mono}>{v}</span> : <Dash /> };
    if (k === 'summary')
      return { node: isText(v) ? v : <Dash />, wrap: 'min-w-[260px] max-w-[460px] leading-snug' };
    if (field.kind === 'text') return { node: textOrDash(cellText(field, row, result)) };
  }
  if (type === 'chats') {
    if (k === 'queued_at') return { node: <ShortStamp v={v} /> };
    if (k === 'outcome') return { node: <BadgeChip map={CHAT_OUTCOME_BADGES} v={v} /> };
    if (field.kind === 'text') {
      return {
        node: textOrDash(cellText(field, row, result)),
        wrap: k === 'tags' ? 'max-w-[320px]' : undefined,
      };
    }
  }
  if (type === 'bots') {
    if (k === 'started_at') return { node: <ShortStamp v={v} /> };
    if (k === 'outcome') return { node: <BadgeChip map={BOT_OUTCOME_BADGES} v={v} /> };
    if (field.kind === 'text') return { node: textOrDash(cellText(field, row, result)) };
  }
  if (type === 'surveys' && isDetailRows(type, rowsBy)) {
    if (['ended_at', 'asked_at', 'answered_at', 'alert_acknowledged_at'].includes(k))
      return { node: <ShortStamp v={v} /> };
    if (k === 'value_label') {
      if (isText(v)) {
        const badge = badgeOf(NPS_CLASS_BADGES, row.class);
        return {
          node: badge ? (
            <Chip tone={badge.tone} title={badge.label}>
              {v}
            </Chip>
          ) : (
            <span className="font-semibold tabular-nums">{v}</span>
          ),
        };
      }
      return { node: <span className={dim}>{row.answered === false ? 'Sem resposta' : '—'}</span> };
    }
    if (k === 'alert') {
      if (v === true) {
        return {
          node: isText(row.alert_acknowledged_at) ? (
            <Chip tone="neutral" title="Marcado como ciente">
              Sim · ciente
            </Chip>
          ) : (
            <Chip tone="warn" title="Nenhum supervisor marcou ciente ainda">
              Sim
            </Chip>
          ),
        };
      }
      return { node: <span className={dim}>{v === false ? 'Não' : '—'}</span> };
    }
    if (k === 'survey_status') return { node: <BadgeChip map={SURVEY_STATUS_BADGES} v={v} /> };
    if (k === 'comment') {
      const voice = row.kind === 'voice';
      if (isText(v)) {
        return {
          node: (
            <>
              {voice && (
                <Mic
                  size={12}
                  className="mr-1 inline text-fg-3"
                  aria-label="Transcrição do comentário por voz"
                />
              )}
              {v}
            </>
          ),
          wrap: 'min-w-[200px] max-w-[420px]',
        };
      }
      return {
        node: <span className={dim}>{voice && row.answered === true ? voiceCommentText(row) : '—'}</span>,
        wrap: 'min-w-[200px] max-w-[420px]',
      };
    }
    if (k === 'customer_number') return { node: isText(v) ? <span className={mono}>{v}</span> : <Dash /> };
    if (k === 'audio_seconds' && row.answered === false) return { node: <Dash />, right: true };
  }
  if (field.kind === 'text') {
    if (type === 'surveys') {
      if (k === 'class') return { node: <BadgeChip map={NPS_CLASS_BADGES} v={v} plain={false} /> };
      const text = cellText(field, row, result);
      if (k === 'agent') {
        const dimmed = !isText(row.agent);
        if (row.transferred === true) {
          return {
            node: (
              <>
                {textOrDash(text, dimmed)}
                <span className={dim}> · transferida</span>
              </>
            ),
            title: TRANSFERRED_CALL_HINT,
          };
        }
        return { node: textOrDash(text, dimmed) };
      }
      return { node: textOrDash(text) };
    }
    return { node: isText(v) ? v : <Dash /> };
  }
  const finite = typeof v === 'number' && Number.isFinite(v);
  const dimmed = !finite || (v === 0 && field.kind !== 'nps');
  return {
    node: (
      <span className={cn('tabular-nums', field.kind === 'dur' && 'font-mono', dimmed && dim)}>
        {numericText(field, v)}
      </span>
    ),
    right: true,
  };
}

function keyCell(key: string, row: ResultRow): Cell {
  const text = rowKeyText(key, row);
  if (key === 'agent' && isAgentTransferredRow(row)) {
    return { node: <span className={dim}>{text}</span>, title: TRANSFERRED_CALLS_HINT };
  }
  if (key === 'agent' && isSurveyRow(row) && !isText(row.agent) && !isText(row.agent_number)) {
    return { node: <span className={dim}>{text}</span> };
  }
  if (!text) return { node: <Dash /> };
  return { node: <span className={MEDIUM_KEYS.includes(key) ? 'font-medium' : undefined}>{text}</span> };
}

function ranAtText(d: Date): string {
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

const TH =
  'whitespace-nowrap bg-surface-2 px-3 py-2 text-[11px] font-semibold text-fg-3 first:pl-5 last:pr-5';
const TD = 'h-10 px-3 text-[13px] first:pl-5 last:pr-5';

export function ReportTable({
  cat,
  result,
  lead,
  onSort,
  page,
  onPage,
  onDrill,
  onOpenSession,
  onOpenRun,
}: ReportTableProps) {
  const rows = Array.isArray(result.data.rows) ? result.data.rows : [];
  if (rows.length === 0) {
    return (
      <div className="rounded-xl border border-line bg-surface shadow-sm">
        <EmptyState icon={Table2} title="Nada neste período" text="Tente outro período ou menos filtros." />
      </div>
    );
  }
  const { type, rowsBy } = result.report;
  const detail = isDetailRows(type, rowsBy);
  const keys: KeyColumn[] = resultKeyColumns(result);
  const fields = resultFields(cat, result);
  const bands = groupBands(fields);
  const showBands = !detail && bands.length > 1;
  const bandStarts = new Set(showBands ? bands.map((b) => b.first) : []);
  const ordered = sortedRows(result, lead);
  const active = activeCriterion(result, lead);
  const drill = drillColumn(result);
  const visible = detail ? ordered.slice(page * PAGE_SIZE, (page + 1) * PAGE_SIZE) : ordered;
  const n = rows.length;
  const pages = pageCount(n);
  const totals = result.data.totals ?? null;

  const arrow = (key: string) => (active && active.key === key ? (active.dir === 1 ? ' ▲' : ' ▼') : '');
  const ariaSort = (key: string) =>
    active && active.key === key
      ? active.dir === 1
        ? ('ascending' as const)
        : ('descending' as const)
      : undefined;
  const header = (
    key: string,
    label: string,
    field: ReportField | null,
    extra?: Partial<{ rowSpan: number; rule: boolean }>,
  ) => {
    const example = field ? formulaExample(cat, type, field.key, ordered, keys) : '';
    const title = field ? (example ? `${field.desc}\n\n${example}` : field.desc) : undefined;
    return (
      <th
        key={key}
        rowSpan={extra?.rowSpan}
        aria-sort={ariaSort(key)}
        title={title}
        onClick={() => onSort(headerClick(key, field, active))}
        className={cn(
          TH,
          'cursor-pointer select-none hover:text-fg',
          field && isNumericKind(field.kind) ? 'text-right' : 'text-left',
          extra?.rowSpan ? 'align-bottom' : undefined,
          extra?.rule && 'border-l border-line',
        )}
        data-key={key}
      >
        {label}
        {arrow(key)}
      </th>
    );
  };

  const openable = (row: ResultRow): { onClick: () => void; title: string } | null => {
    const isNum = (v: unknown) => typeof v === 'number' && Number.isFinite(v);
    if (
      (type === 'chats' || type === 'bots') &&
      rowsBy === 'sessions' &&
      onOpenSession &&
      isNum(row.session_id)
    ) {
      return { onClick: () => onOpenSession(row), title: 'Ver a conversa' };
    }
    if (type === 'surveys' && (rowsBy === 'answers' || rowsBy === 'runs') && onOpenRun && isNum(row.run_id)) {
      return { onClick: () => onOpenRun(row), title: 'Ver a pesquisa e as respostas' };
    }
    return null;
  };

  return (
    <div className="rounded-xl border border-line bg-surface shadow-sm" data-testid="report-table">
      <ScrollPane
        label="Resultado do relatório"
        className="overflow-x-auto outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-primary-400"
      >
        <table className="w-full border-collapse">
          <thead>
            {showBands ? (
              <>
                <tr>
                  {keys.map(([k, label]) => header(k, label, null, { rowSpan: 2 }))}
                  {bands.map((b) => (
                    <th
                      key={`band-${b.first}`}
                      colSpan={b.n}
                      className={cn(TH, 'h-8 border-l border-line text-center font-semibold text-fg-2')}
                    >
                      {b.cat}
                    </th>
                  ))}
                </tr>
                <tr>{fields.map((f, i) => header(f.key, f.short, f, { rule: bandStarts.has(i) }))}</tr>
              </>
            ) : (
              <tr>
                {keys.map(([k, label]) => header(k, label, null))}
                {fields.map((f) => header(f.key, f.label, f))}
              </tr>
            )}
          </thead>
          <tbody>
            {visible.map((row, index) => {
              const open = detail ? openable(row) : null;
              return (
                <tr
                  key={index}
                  className={cn('border-t border-line hover:bg-hover', open && 'cursor-pointer')}
                  title={open?.title}
                  onClick={open?.onClick}
                >
                  {keys.map(([k]) => {
                    const c = keyCell(k, row);
                    return (
                      <td key={k} className={cn(TD, 'whitespace-nowrap')} title={c.title}>
                        {c.node}
                      </td>
                    );
                  })}
                  {fields.map((f, i) => {
                    const v = row[f.key];
                    const target =
                      f.key === drill && typeof v === 'number' && Number.isFinite(v) && v > 0
                        ? drillTargetOf(row)
                        : null;
                    const rule = bandStarts.has(i) && 'border-l border-line';
                    if (target) {
                      return (
                        <td
                          key={f.key}
                          className={cn(TD, 'text-right', rule, f.kind === 'dur' && 'font-mono')}
                        >
                          <button
                            type="button"
                            title="Ver cada pausa"
                            className="font-semibold text-primary-600 hover:underline focus:outline-none focus-visible:ring-2 focus-visible:ring-primary-400 dark:text-primary-300"
                            onClick={(e) => {
                              e.stopPropagation();
                              onDrill(target);
                            }}
                          >
                            {numericText(f, v)}
                          </button>
                        </td>
                      );
                    }
                    const c = fieldCell(f, row, result);
                    return (
                      <td
                        key={f.key}
                        title={c.title}
                        className={cn(TD, c.right && 'text-right', c.wrap ?? 'whitespace-nowrap', rule)}
                      >
                        {c.node}
                      </td>
                    );
                  })}
                </tr>
              );
            })}
          </tbody>
          {totals && (
            <tfoot>
              <tr className="bg-surface-2/60 font-semibold" data-testid="report-totals">
                {keys.map(([k], i) => (
                  <td key={k} className={cn(TD, 'border-t border-line-strong')}>
                    {i === 0 ? 'Total' : ''}
                  </td>
                ))}
                {fields.map((f, i) => {
                  const rule = bandStarts.has(i) && 'border-l border-line';
                  if (detail) {
                    const text = totalsCellText(f, i, totals, result);
                    const right = isNumericKind(f.kind) && text !== 'Total';
                    return (
                      <td
                        key={f.key}
                        className={cn(
                          TD,
                          'border-t border-line-strong',
                          right && 'text-right',
                          right && f.kind === 'dur' && 'font-mono',
                          rule,
                        )}
                      >
                        {text}
                      </td>
                    );
                  }
                  if (f.kind === 'text')
                    return <td key={f.key} className={cn(TD, 'border-t border-line-strong', rule)} />;
                  if (f.kind === 'stamp') {
                    return (
                      <td key={f.key} className={cn(TD, 'border-t border-line-strong', mono, rule)}>
                        {cellText(f, totals, result)}
                      </td>
                    );
                  }
                  return (
                    <td
                      key={f.key}
                      className={cn(
                        TD,
                        'border-t border-line-strong text-right tabular-nums',
                        f.kind === 'dur' && 'font-mono',
                        rule,
                      )}
                    >
                      {numericText(f, totals[f.key])}
                    </td>
                  );
                })}
              </tr>
            </tfoot>
          )}
        </table>
      </ScrollPane>
      <div
        className="flex flex-wrap items-center gap-3 border-t border-line px-5 py-2 text-[12px] text-fg-3"
        data-testid="report-footer"
      >
        <span>{rowCountText(result, n)}</span>
        <span>Executado às {ranAtText(result.ranAt)}</span>
        {result.data.truncated === true && (
          <span className="text-warn">{`Mostrando só as primeiras ${formatCount(n)}: filtre mais para ver o resto.`}</span>
        )}
        {detail && n > PAGE_SIZE && (
          <span className="ml-auto flex items-center gap-2">
            <IconButton
              size={28}
              title="Página anterior"
              aria-label="Página anterior"
              disabled={page <= 0}
              onClick={() => onPage(page - 1)}
            >
              <ChevronLeft size={16} />
            </IconButton>
            <span className="tabular-nums" data-testid="report-page-range">
              {pageRangeText(page, n)}
            </span>
            <IconButton
              size={28}
              title="Próxima página"
              aria-label="Próxima página"
              disabled={page >= pages - 1}
              onClick={() => onPage(page + 1)}
            >
              <ChevronRight size={16} />
            </IconButton>
          </span>
        )}
      </div>
    </div>
  );
}

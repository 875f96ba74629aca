import { MessageSquare, Mic } from 'lucide-react';
import type { KeyboardEvent } from 'react';
import { Chip, type ChipTone } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import type { DashboardData } from '../data/dashboardTypes';
import { NPS_CLASS_BADGES, TRANSFERRED_CALL_HINT, badgeOf } from '../data/labels';
import { surveyChannelLabel } from '../data/surveyAlerts';
import { TABLE_CELL_CLASS, TABLE_HEAD_CLASS, formatWidgetDuration } from './formats';

export type LatestSurveyAnswer = Record<string, unknown>;

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : NaN);

export function answeredClock(row: LatestSurveyAnswer): string {
  const stamp = str(row.answered_at) || str(row.asked_at);
  return stamp ? stamp.slice(11, 19) : '—';
}

const Dash = () => <span className="text-fg-3">—</span>;

export function LatestAnswerCell({ row }: { row: LatestSurveyAnswer }) {
  const kind = str(row.kind);
  const comment = str(row.comment);
  if (kind === 'voice') {
    const seconds = num(row.audio_seconds);
    const label = Number.isFinite(seconds)
      ? `Comentário por voz · ${formatWidgetDuration(seconds)}`
      : 'Comentário por voz';
    return (
      <span
        className="inline-flex max-w-[300px] items-center gap-1.5"
        title={comment ? `${label}: “${comment}”` : label}
      >
        <Mic size={13} className="shrink-0 text-fg-3" aria-hidden="true" />
        <span className={cn('truncate', comment && 'italic')}>{comment ? `“${comment}”` : label}</span>
      </span>
    );
  }
  if (kind === 'text') {
    return comment ? (
      <span className="block max-w-[300px] truncate italic" title={comment}>
        “{comment}”
      </span>
    ) : (
      <Dash />
    );
  }
  const value = str(row.value_label);
  if (!value) return <Dash />;
  const badge = badgeOf(NPS_CLASS_BADGES, row.class);
  if (badge) {
    return (
      <Chip tone={badge.tone as ChipTone} title={`${badge.label} · NPS (0 a 10)`}>
        {value}
      </Chip>
    );
  }
  return <span className="font-semibold">{kind === 'csat' ? `${value} de 5` : value}</span>;
}

const HEADS = ['Respondida às', 'Resposta', 'Pergunta', 'Agente', 'Fila', 'Cliente'];

/** The day's latest answers in the server's order; each row opens its survey run. */
export function LatestAnswersTable({
  data,
  onOpen,
}: {
  data: Pick<DashboardData, 'surveys'>;
  onOpen: (row: LatestSurveyAnswer) => void;
}) {
  const rows = Array.isArray(data.surveys?.latest) ? (data.surveys?.latest ?? []) : [];
  if (rows.length === 0) return null;
  const onKey = (row: LatestSurveyAnswer) => (event: KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen(row);
    }
  };
  return (
    <table className="w-full border-separate border-spacing-0">
      <thead>
        <tr>
          {HEADS.map((h) => (
            <th key={h} scope="col" className={cn(TABLE_HEAD_CLASS, 'text-left')}>
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => {
          const agent = str(row.agent) || (str(row.agent_number) ? `Agente ${str(row.agent_number)}` : '');
          const acknowledged = str(row.alert_acknowledged_at);
          const channel = str(row.channel);
          return (
            <tr
              key={`${String(row.run_id ?? '')}-${i}`}
              role="button"
              tabIndex={0}
              title="Ver a pesquisa e as respostas"
              onClick={() => onOpen(row)}
              onKeyDown={onKey(row)}
              className="cursor-pointer hover:bg-hover focus-visible:bg-hover focus-visible:outline-none"
              data-run={String(row.run_id ?? '')}
            >
              <td className={cn(TABLE_CELL_CLASS, 'font-mono')}>{answeredClock(row)}</td>
              <td className={TABLE_CELL_CLASS}>
                <span className="inline-flex items-center gap-1.5">
                  <LatestAnswerCell row={row} />
                  {row.alert === true &&
                    (acknowledged ? (
                      <Chip
                        tone="neutral"
                        title={`Aviso de nota baixa marcado como ciente por ${str(row.alert_acknowledged_by) || 'um supervisor'}`}
                      >
                        Aviso · ciente
                      </Chip>
                    ) : (
                      <Chip tone="warn" title="Aviso de nota baixa: nenhum supervisor marcou ciente ainda">
                        Aviso
                      </Chip>
                    ))}
                </span>
              </td>
              <td className={TABLE_CELL_CLASS}>
                <span
                  className="block max-w-[240px] truncate"
                  title={str(row.question) || str(row.question_key)}
                >
                  {str(row.question) || str(row.question_key)}
                </span>
              </td>
              <td
                className={TABLE_CELL_CLASS}
                title={row.transferred === true ? TRANSFERRED_CALL_HINT : undefined}
              >
                <span className="block max-w-[180px] truncate">
                  {agent || <span className="text-fg-3">Sem agente identificado</span>}
                  {row.transferred === true && <span className="text-fg-3"> · transferida</span>}
                </span>
              </td>
              <td className={TABLE_CELL_CLASS}>
                <span className="inline-flex max-w-[180px] items-center gap-1.5">
                  {channel !== 'voice' && (
                    <MessageSquare
                      size={13}
                      className="shrink-0 text-fg-3"
                      aria-label={surveyChannelLabel(channel)}
                    />
                  )}
                  <span className="truncate">{str(row.queue) || str(row.queue_number) || '—'}</span>
                </span>
              </td>
              <td className={TABLE_CELL_CLASS}>
                <span className="block max-w-[180px] truncate">
                  {str(row.customer) || str(row.customer_number) || '—'}
                </span>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

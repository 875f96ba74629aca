import { useEffect, useRef, useState } from 'react';
import { ThumbsDown, TriangleAlert } from 'lucide-react';
import { HttpError } from '../../session/apiClient';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { formatCount, formatDurationOrDash } from '../data/formatters';
import { badgeOf, CHANNEL_LABELS, labelOf, SURVEY_STATUS_BADGES } from '../data/labels';
import { supervisorApi } from '../data/supervisorApi';
import { useSupervisorAlertsStore } from '../data/surveyAlerts';
import { DrawerFrame, FactTile } from './DrawerFrame';
import {
  ALERT_EMAIL_STATUS_LABELS,
  formatDateTimeBr,
  SURVEY_LOAD_FAILED,
  surveyRunErrorText,
} from './drawerTexts';
import { PostServiceSection, type PostService } from './PostServiceSection';

export interface SurveyRunAlert {
  id: number | string;
  question?: string;
  value_label?: string;
  acknowledged_at?: string | null;
  acknowledged_by?: string | null;
  email_status?: string;
}

export interface SurveyRunDetail {
  run?: Record<string, unknown>;
  post_service?: PostService;
  alerts?: SurveyRunAlert[];
}

export interface SurveyRunDrawerProps {
  runId: number;
  row?: Record<string, unknown> | null;
  onClose(): void;
}

const ACK_FAILED = 'Não foi possível marcar o aviso. Tente de novo.';
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** One run of a post-service survey, its answers and the low-score notices a supervisor acknowledges. */
export function SurveyRunDrawer({ runId, row, onClose }: SurveyRunDrawerProps) {
  const [loaded, setLoaded] = useState<{ id: number; detail: SurveyRunDetail } | null>(null);
  const [failed, setFailed] = useState<{ id: number; text: string } | null>(null);
  const [alerts, setAlerts] = useState<SurveyRunAlert[]>([]);
  const [acking, setAcking] = useState<SurveyRunAlert['id'] | null>(null);
  const [ackError, setAckError] = useState('');
  const runRef = useRef(runId);
  runRef.current = runId;

  useEffect(() => {
    let current = true;
    setAlerts([]);
    setAckError('');
    supervisorApi.surveyRun(runId).then(
      (answer) => {
        if (!current) return;
        if (answer?.success && answer.data) {
          const detail = answer.data as SurveyRunDetail;
          setLoaded({ id: runId, detail });
          setAlerts(Array.isArray(detail.alerts) ? detail.alerts : []);
        } else setFailed({ id: runId, text: SURVEY_LOAD_FAILED });
      },
      (e) => {
        if (current) setFailed({ id: runId, text: surveyRunErrorText(e) });
      },
    );
    return () => {
      current = false;
    };
  }, [runId]);

  const detail = loaded?.id === runId ? loaded.detail : null;
  const error = failed?.id === runId ? failed.text : '';
  const sum: Record<string, unknown> = detail?.run ?? row ?? {};
  const badge = badgeOf(SURVEY_STATUS_BADGES, sum.survey_status);
  const channel = str(sum.channel);
  const voice = channel === 'voice';
  const title = str(sum.customer) || str(sum.customer_number) || 'Cliente';
  const subtitle = [
    labelOf(CHANNEL_LABELS, channel) ?? channel,
    str(sum.queue),
    formatDateTimeBr(str(sum.ended_at)),
  ]
    .filter(Boolean)
    .join(' · ');
  const agent = str(sum.agent) || (str(sum.agent_number) && `Agente ${str(sum.agent_number)}`);
  const asked = sum.questions_asked;
  const answered = sum.questions_answered;

  const ack = async (alert: SurveyRunAlert) => {
    const forRun = runId;
    setAcking(alert.id);
    setAckError('');
    try {
      const answer = await supervisorApi.ackSurveyAlert(alert.id);
      if (runRef.current !== forRun) return;
      if (answer?.success && answer.data) {
        const updated = answer.data as SurveyRunAlert;
        // One acknowledgement runs at a time, so the list pressed on is still the current one.
        const next = alerts.map((a) => (a.id === updated.id ? updated : a));
        setAlerts(next);
        if (next.every((a) => !!a.acknowledged_at)) useSupervisorAlertsStore.getState().dismiss(forRun);
      } else setAckError(ACK_FAILED);
    } catch (e) {
      if (runRef.current === forRun) {
        setAckError(e instanceof HttpError && e.status === 404 ? 'Aviso não encontrado' : ACK_FAILED);
      }
    } finally {
      setAcking(null);
    }
  };

  return (
    <DrawerFrame
      title={title}
      chip={badge && <Chip tone={badge.tone}>{badge.label}</Chip>}
      subtitle={subtitle}
      onClose={onClose}
    >
      <div className="grid grid-cols-3 gap-2 px-5 pt-3">
        <FactTile
          label="Agente"
          value={agent || 'Sem agente identificado'}
          muted={!agent}
          extra={str(sum.extension) && `Ramal ${str(sum.extension)}`}
          twoLines
        />
        {voice ? (
          <FactTile
            label="Conversa com o agente"
            value={num(sum.talk) ? formatDurationOrDash(sum.talk) : '—'}
            extra={sum.transferred === true ? 'Transferida' : undefined}
            twoLines
          />
        ) : (
          <FactTile label="Pesquisa" value={str(sum.survey) || '—'} twoLines />
        )}
        <FactTile
          label="Perguntas respondidas"
          value={num(asked) ? `${formatCount(answered)} de ${formatCount(asked)}` : '—'}
          twoLines
        />
      </div>
      {alerts.length > 0 && (
        <div className="flex flex-col gap-2 px-5 pt-3">
          {alerts.map((a) => {
            const open = !a.acknowledged_at;
            const who = a.acknowledged_by || 'um supervisor';
            const email = a.email_status ? ALERT_EMAIL_STATUS_LABELS[a.email_status] : undefined;
            const second = [
              open
                ? 'Nenhum supervisor marcou ciente ainda'
                : `Ciente: ${who} em ${formatDateTimeBr(a.acknowledged_at)}`,
              email,
            ]
              .filter(Boolean)
              .join(' · ');
            return (
              <div
                key={a.id}
                data-alert-id={a.id}
                className={cn(
                  'flex items-center gap-3 rounded-lg border px-3 py-2 text-[12.5px]',
                  open ? 'border-warn/40 bg-warn-soft' : 'border-line bg-surface-2',
                )}
              >
                <ThumbsDown size={16} aria-hidden="true" className={open ? 'text-warn' : 'text-fg-3'} />
                <div className="min-w-0 flex-1">
                  <div className="truncate font-medium" title={a.question || 'Pergunta'}>
                    Nota baixa: {a.question || 'Pergunta'} — {a.value_label || '—'}
                  </div>
                  <div className="text-[11.5px] text-fg-3">{second}</div>
                </div>
                {open && (
                  <Button size="sm" variant="primary" disabled={acking !== null} onClick={() => void ack(a)}>
                    {acking === a.id ? 'Marcando…' : 'Ciente'}
                  </Button>
                )}
              </div>
            );
          })}
          {ackError && (
            <p role="alert" className="text-[12px] text-danger">
              {ackError}
            </p>
          )}
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-auto px-5 py-4">
        {error ? (
          <EmptyState icon={TriangleAlert} title={error} />
        ) : detail ? (
          detail.post_service ? (
            <PostServiceSection ps={detail.post_service} title={false} flow={voice} />
          ) : (
            <EmptyState icon={TriangleAlert} title="Sem os detalhes desta pesquisa" />
          )
        ) : (
          <div role="status" aria-label="Carregando" className="flex justify-center py-10">
            <span className="h-6 w-6 animate-spin rounded-full border-2 border-line border-t-primary-500" />
          </div>
        )}
      </div>
    </DrawerFrame>
  );
}

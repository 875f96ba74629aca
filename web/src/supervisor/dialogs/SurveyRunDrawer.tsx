import { useEffect, useState } from 'react';
import { HttpError } from '../../session/apiClient';
import { formatStampShort } from '../data/formatters';
import { CHANNEL_LABELS, QUESTION_KIND_LABELS, SURVEY_STATUS_BADGES, badgeOf, labelOf } from '../data/labels';
import { supervisorApi } from '../data/supervisorApi';
import { DetailDrawer } from './DetailDrawer';

interface RunAnswer {
  answer_id?: number;
  question?: string;
  kind?: string;
  value_label?: string;
  comment?: string | null;
  alert?: boolean;
  alert_acknowledged_at?: string | null;
}

const FAILED = 'Não foi possível carregar a pesquisa. Tente de novo.';

export function SurveyRunDrawer({
  runId,
  row,
  onClose,
}: {
  runId: number;
  row: Record<string, unknown>;
  onClose: () => void;
}) {
  const [answers, setAnswers] = useState<RunAnswer[] | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    supervisorApi.surveyRun(runId).then(
      (answer) => {
        if (!live) return;
        const data = answer?.data as { answers?: RunAnswer[] } | undefined;
        setAnswers(Array.isArray(data?.answers) ? data.answers : []);
      },
      (e: unknown) => live && setError(e instanceof HttpError && e.error?.message ? e.error.message : FAILED),
    );
    return () => {
      live = false;
    };
  }, [runId]);
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  const subtitle = [
    labelOf(CHANNEL_LABELS, row.channel) ?? text(row.channel),
    text(row.agent) || (text(row.agent_number) ? `Agente ${text(row.agent_number)}` : ''),
    text(row.ended_at) && formatStampShort(text(row.ended_at)),
    badgeOf(SURVEY_STATUS_BADGES, row.survey_status)?.label ?? '',
  ]
    .filter(Boolean)
    .join(' · ');
  return (
    <DetailDrawer
      title={text(row.customer) || text(row.customer_number) || 'Pesquisa'}
      subtitle={subtitle}
      onClose={onClose}
    >
      {error ? (
        <div className="text-[13px] text-danger">{error}</div>
      ) : answers === null ? (
        <div className="text-[13px] text-fg-3">Carregando…</div>
      ) : (
        <ul className="flex flex-col gap-2" data-testid="survey-answers">
          {answers.map((a, i) => (
            <li key={a.answer_id ?? i} className="rounded-lg bg-surface-2 px-3 py-2 text-[13px]">
              <div className="text-[11px] text-fg-3">
                {a.question} · {labelOf(QUESTION_KIND_LABELS, a.kind) ?? a.kind}
              </div>
              <div className="font-semibold">{a.value_label || a.comment || 'Sem resposta'}</div>
              {a.alert && <div className="text-[12px] text-warn">Aviso de nota baixa</div>}
            </li>
          ))}
        </ul>
      )}
    </DetailDrawer>
  );
}

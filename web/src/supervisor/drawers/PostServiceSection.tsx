import { useEffect, useRef, useState } from 'react';
import { Mic, Play } from 'lucide-react';
import { HttpError } from '../../session/apiClient';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { formatCount, formatDurationOrDash, timePart } from '../data/formatters';
import {
  badgeOf,
  labelOf,
  NPS_CLASS_BADGES,
  QUESTION_KIND_LABELS,
  SURVEY_RUN_STATUS_LABELS,
  SURVEY_STATUS_BADGES,
  surveyReasonLabel,
  transcriptionFailureLabel,
} from '../data/labels';
import { supervisorApi } from '../data/supervisorApi';
import { answerValueText, formatDateTimeBr, npsClassOf, type SurveyAnswer } from './drawerTexts';
import { TranscriptMessage, type SessionMessage } from './TranscriptMessage';

export interface PostService {
  run_id?: number;
  flow_name?: string;
  status?: string;
  end_reason?: string;
  survey_status?: string;
  survey_reason?: string;
  started_at?: string;
  finished_at?: string;
  answers?: SurveyAnswer[];
  messages?: SessionMessage[];
}

const join = (parts: (string | undefined | null | false)[], sep = ' · ') => parts.filter(Boolean).join(sep);
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const SUBHEAD = 'mb-1.5 mt-3 text-[11px] font-semibold uppercase tracking-wide text-fg-3';

/** How the post-service flow went, its survey answers and the messages it exchanged. */
export function PostServiceSection({
  ps,
  className,
  title = true,
  flow = true,
}: {
  ps: PostService;
  className?: string;
  title?: boolean;
  flow?: boolean;
}) {
  const ended = join([
    labelOf(SURVEY_RUN_STATUS_LABELS, ps.status) ?? ps.status,
    surveyReasonLabel(ps.end_reason),
  ]);
  const when = join([
    ps.started_at && `começou ${formatDateTimeBr(ps.started_at)}`,
    ps.finished_at && `terminou ${formatDateTimeBr(ps.finished_at)}`,
  ]);
  const status = ps.survey_status;
  const badge = status && status !== 'none' ? badgeOf(SURVEY_STATUS_BADGES, status) : undefined;
  const facts: [string, string][] = [];
  if (flow) facts.push(['Fluxo', ps.flow_name || '—']);
  facts.push(['Como terminou', ended || '—']);
  if (status && status !== 'none')
    facts.push(['Pesquisa', join([badge?.label ?? status, surveyReasonLabel(ps.survey_reason)])]);
  if (when) facts.push(['Quando', when]);
  const messages = ps.messages ?? [];
  return (
    <section aria-label="Pós-atendimento" className={className}>
      {title && (
        <div className="mb-2 flex items-center gap-2">
          <h3 className="text-[13px] font-semibold">Pós-atendimento</h3>
          {badge && <Chip tone={badge.tone}>{badge.label}</Chip>}
        </div>
      )}
      <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 text-[12.5px]">
        {facts.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-fg-3">{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {status !== 'none' && (
        <>
          <h4 className={SUBHEAD}>Respostas da pesquisa</h4>
          <SurveyAnswerList answers={ps.answers ?? []} runId={ps.run_id ?? 0} />
        </>
      )}
      {messages.length > 0 && (
        <>
          <h4 className={SUBHEAD}>Mensagens do pós-atendimento ({formatCount(messages.length)})</h4>
          <ol className="flex flex-col gap-2.5">
            {messages.map((m, i) => (
              <TranscriptMessage key={m.id ?? i} m={m} />
            ))}
          </ol>
        </>
      )}
    </section>
  );
}

function kindText(a: SurveyAnswer): string {
  if (a.kind === 'scale' && isNum(a.scale_min) && isNum(a.scale_max)) {
    return `Escala própria (${a.scale_min} a ${a.scale_max})`;
  }
  return labelOf(QUESTION_KIND_LABELS, a.kind) ?? a.kind ?? '';
}

const NO_ANSWER = <span className="text-fg-3">Sem resposta</span>;

export function SurveyAnswerList({ answers, runId }: { answers: SurveyAnswer[]; runId: number }) {
  if (!answers.length) return <p className="text-[12.5px] text-fg-3">Nenhuma pergunta foi feita.</p>;
  return (
    <ol className="flex flex-col gap-2">
      {answers.map((a, i) => {
        const value = answerValueText(a);
        const attempts = isNum(a.attempts) && a.attempts > 0 ? a.attempts : 0;
        const meta = join([
          kindText(a),
          a.via === 'whatsapp' && 'por WhatsApp',
          a.answered && a.answered_at
            ? `respondida às ${timePart(a.answered_at)}`
            : a.asked_at && `perguntada às ${timePart(a.asked_at)}`,
          attempts > 0 && `${attempts} ${attempts === 1 ? 'resposta inválida' : 'respostas inválidas'}`,
        ]);
        const nps =
          a.kind === 'nps' && a.answered && isNum(a.value)
            ? badgeOf(NPS_CLASS_BADGES, npsClassOf(a.value))
            : undefined;
        return (
          <li key={a.question_key ?? i} className="rounded-lg border border-line px-3 py-2 text-[12.5px]">
            <div className="flex items-start justify-between gap-3">
              <span className="font-medium">{a.question || a.question_key}</span>
              {a.kind === 'voice' ? (
                a.answered &&
                isNum(a.audio_seconds) && (
                  <span
                    title="Duração do comentário por voz"
                    className="flex items-center gap-1 font-mono text-fg-2"
                  >
                    <Mic size={13} aria-hidden="true" />
                    {formatDurationOrDash(a.audio_seconds)}
                  </span>
                )
              ) : a.kind !== 'text' ? (
                value ? (
                  <span className="flex items-center gap-1.5">
                    <b className={cn(nps && 'text-[16px]')}>{value}</b>
                    {nps && <Chip tone={nps.tone}>{nps.label}</Chip>}
                  </span>
                ) : (
                  NO_ANSWER
                )
              ) : null}
            </div>
            {a.kind === 'text' &&
              (value ? (
                <blockquote className="mt-1 whitespace-pre-line border-l-2 border-line pl-2">
                  {value}
                </blockquote>
              ) : (
                NO_ANSWER
              ))}
            {a.kind === 'voice' && (a.answered ? <VoiceCommentAnswer a={a} runId={runId} /> : NO_ANSWER)}
            {meta && <div className="mt-1 text-[11.5px] text-fg-3">{meta}</div>}
          </li>
        );
      })}
    </ol>
  );
}

export function VoiceCommentAnswer({ a, runId }: { a: SurveyAnswer; runId: number }) {
  const text = (a.text ?? '').trim();
  const failure = transcriptionFailureLabel(a.transcript_reason);
  return (
    <div className="mt-1 flex flex-col gap-1">
      {a.audio === true && isNum(a.node_id) && a.node_id > 0 ? (
        <VoiceCommentPlayer runId={runId} nodeId={a.node_id} />
      ) : (
        <span className="text-fg-3">Gravação apagada</span>
      )}
      {text ? (
        <p className="border-l-2 border-line pl-2">
          <span className="text-fg-3">Transcrição: </span>
          {text}
        </p>
      ) : a.transcript_status === 'pending' ? (
        <span className="text-fg-3">Transcrição em andamento</span>
      ) : a.transcript_status === 'failed' ? (
        <span className="text-fg-3">{join(['Sem transcrição', failure])}</span>
      ) : null}
    </div>
  );
}

/** Fetches the comment's recording on the press and plays it from a local address it releases at unmount. */
export function VoiceCommentPlayer({ runId, nodeId }: { runId: number; nodeId: number }) {
  const [url, setUrl] = useState('');
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const mounted = useRef(true);
  const urlRef = useRef('');
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (urlRef.current) URL.revokeObjectURL(urlRef.current);
      urlRef.current = '';
    };
  }, []);

  const listen = async () => {
    setLoading(true);
    setError('');
    try {
      const blob = await supervisorApi.surveyCommentAudio(runId, nodeId);
      const next = URL.createObjectURL(blob);
      if (!mounted.current) {
        URL.revokeObjectURL(next);
        return;
      }
      urlRef.current = next;
      setUrl(next);
    } catch (e) {
      if (!mounted.current) return;
      setError(
        e instanceof HttpError && e.status === 404
          ? 'Gravação não encontrada'
          : 'Não foi possível carregar a gravação. Tente de novo.',
      );
    } finally {
      if (mounted.current) setLoading(false);
    }
  };

  if (url) {
    return (
      <audio src={url} controls autoPlay aria-label="Comentário por voz" className="w-full max-w-[400px]" />
    );
  }
  return (
    <div className="flex items-center gap-2">
      <Button
        size="sm"
        variant="secondary"
        loading={loading}
        icon={<Play size={13} aria-hidden="true" />}
        onClick={() => void listen()}
      >
        Ouvir
      </Button>
      {error && (
        <span role="alert" className="text-[12px] text-danger">
          {error}
        </span>
      )}
    </div>
  );
}

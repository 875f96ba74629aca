/** Texts of the two detail drawers: load failures, answer values and stamps read from their own characters. */
import { HttpError } from '../../session/apiClient';
import { datePart, formatDateBr, timePart } from '../data/formatters';

const NO_ANSWER = 'Sem conexão com o servidor. Tente de novo.';
export const TRANSCRIPT_LOAD_FAILED = 'Não foi possível carregar a conversa. Tente de novo.';
export const SURVEY_LOAD_FAILED = 'Não foi possível carregar a pesquisa. Tente de novo.';

const statusOf = (e: unknown) => (e instanceof HttpError ? e.status : 0);

export function transcriptErrorText(e: unknown): string {
  const status = statusOf(e);
  if (!status) return NO_ANSWER;
  if (status === 404) {
    // A bare 404 comes from a server that does not know the call at all.
    return e instanceof HttpError && e.error?.message
      ? 'Atendimento não encontrado'
      : 'Ler a conversa precisa da atualização do servidor (API 2.70).';
  }
  if (status === 403) return 'Este atendimento está fora do seu escopo';
  return TRANSCRIPT_LOAD_FAILED;
}

export function surveyRunErrorText(e: unknown): string {
  const status = statusOf(e);
  if (!status) return NO_ANSWER;
  if (status === 404) return 'Pesquisa não encontrada';
  if (status === 403) return 'Pesquisa de satisfação não liberada para o seu usuário';
  return SURVEY_LOAD_FAILED;
}

/** DD/MM/YYYY HH:MM:SS from a stamp's own characters; empty for no stamp. */
export function formatDateTimeBr(stamp: unknown): string {
  if (typeof stamp !== 'string' || !stamp) return '';
  return `${formatDateBr(datePart(stamp))} ${timePart(stamp)}`.trim();
}

export interface SurveyAnswer {
  question_key?: string;
  question?: string;
  kind?: string;
  answered?: boolean;
  value?: number | null;
  text?: string;
  scale_min?: number | null;
  scale_max?: number | null;
  via?: string;
  asked_at?: string;
  answered_at?: string;
  attempts?: number;
  audio?: boolean;
  audio_seconds?: number | null;
  node_id?: number | null;
  transcript_status?: string;
  transcript_reason?: string;
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The answer as the list shows it; empty when unanswered. */
export function answerValueText(a: SurveyAnswer): string {
  if (!a.answered) return '';
  if (a.kind === 'text') return a.text ?? '';
  if (!isNum(a.value)) return '';
  if (a.kind === 'yes_no') return a.value === 1 ? 'Sim' : 'Não';
  if (a.kind === 'csat') return `${a.value} de 5`;
  if (a.kind === 'scale' && isNum(a.scale_max)) return `${a.value} de ${a.scale_max}`;
  return String(a.value);
}

export function npsClassOf(score: number): 'promotor' | 'neutro' | 'detrator' {
  return score >= 9 ? 'promotor' : score >= 7 ? 'neutro' : 'detrator';
}

export const ALERT_EMAIL_STATUS_LABELS: Record<string, string> = {
  pending: 'E-mail do aviso: a enviar',
  sent: 'E-mail do aviso: enviado',
  failed: 'E-mail do aviso: não enviado',
  none: 'E-mail do aviso: desativado',
};

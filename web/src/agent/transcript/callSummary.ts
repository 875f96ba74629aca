/** The AI summary of a call: its request, the hook that writes the outcome back, and the texts of its codes. */
import { useCallback, useRef } from 'react';
import { apiClient, HttpError, type RestEnvelope } from '../../session/apiClient';
import { withTimeLimit } from '../../core/timeLimit';
import { callSummaryShape } from '../../realtime/hubEventShapes';
import { readRecord } from '../../session/records/restRecords';
import { manualDoneTexts, parseCallSummary, type TranscriptSession } from './transcriptModel';

/** A summary whose answer takes longer is taken as lost, so "Gerando…" does not stay for good. */
export const SUMMARY_LIMIT_MS = 125_000;

export const liveSummaryApi = {
  realtimeSummary: (linkedId: string, manualDone: string[]): Promise<RestEnvelope> =>
    apiClient.post(`/v1/tandu/realtime/${encodeURIComponent(linkedId)}/summary`, { manual_done: manualDone }),
};

const SUMMARY_ERROR_TEXTS: Record<string, string> = {
  TANDU_LIVE_NO_TEXT: 'Ainda não há falas para resumir.',
  TANDU_LIVE_BUSY: 'O resumo já está sendo gerado.',
  TANDU_LIVE_NOT_FOUND: 'A transcrição desta chamada não está mais disponível para o resumo.',
  TANDU_LIVE_FORBIDDEN: 'Você não participa desta chamada.',
  TANDU_LIVE_NO_PROVIDER: 'Nenhum provedor de IA de texto disponível para a empresa.',
  TANDU_LIVE_PROVIDER_KEY:
    'A conta de IA do relatório recusou a chave. Peça ao administrador para conferir a chave em Centro de IA › Provedores.',
  TANDU_LIVE_QUOTA: 'A cota de IA da empresa acabou neste ciclo.',
  TANDU_LIVE_UNAVAILABLE: 'O serviço Brenvo não respondeu.',
  TANDU_LIVE_PROVIDER_ERROR: 'O provedor de IA não conseguiu escrever o resumo.',
  network: 'Sem conexão com o servidor.',
};

export function summaryErrorText(code: string): string {
  return SUMMARY_ERROR_TEXTS[code] ?? 'Não foi possível gerar o resumo.';
}

/** Hours and minutes of an ISO time on the local clock (14:05), or empty when it does not parse. */
export function formatIsoClock(iso: string | null | undefined): string {
  if (!iso) return '';
  const ms = Date.parse(iso);
  if (!Number.isFinite(ms)) return '';
  return new Date(ms).toLocaleTimeString('pt-BR', { hour: '2-digit', minute: '2-digit', hour12: false });
}

/** The summary text and one "[x]"/"[ ]" line per item, as the copy buttons write it. */
export function summaryCopyText(session: TranscriptSession | null): string {
  const summary = session?.summary;
  if (!summary) return '';
  return [
    summary.summary,
    ...summary.items.map((i) => `${i.status === 'done' ? '[x]' : '[ ]'} ${i.text}`),
  ].join('\n');
}

/** Merges fields into the owner's session, when it still holds the one of `linkedId`. */
export type SessionPatch = (fields: Partial<TranscriptSession>, linkedId: string) => void;

/**
 * The callback that asks for a summary of `session`; `patch` merges the outcome into the session the owner
 * holds when it arrives (and drops it when the owner holds none any more).
 */
export function useGenerateSummary(session: TranscriptSession | null, patch: SessionPatch): () => void {
  const latest = useRef({ session, patch });
  latest.current = { session, patch };
  return useCallback(() => {
    const { session: s, patch: merge } = latest.current;
    if (!s || s.summaryBusy) return;
    const held = s.summary;
    merge({ summaryBusy: true, summaryError: '' }, s.linkedId);
    withTimeLimit(liveSummaryApi.realtimeSummary(s.linkedId, manualDoneTexts(s)), SUMMARY_LIMIT_MS).then(
      (answer) => {
        if (answer?.success && answer.data != null) {
          latest.current.patch(
            {
              // Read as the summary of a "transcript." event is, so both give the same summary.
              summary: parseCallSummary(readRecord(callSummaryShape, answer.data, 'call_summary')) ?? held,
              summaryBusy: false,
              summaryError: '',
            },
            s.linkedId,
          );
        } else {
          latest.current.patch(
            { summaryBusy: false, summaryError: answer?.error?.code || 'error' },
            s.linkedId,
          );
        }
      },
      (e: unknown) => {
        const code = e instanceof HttpError ? e.error?.code : undefined;
        latest.current.patch({ summaryBusy: false, summaryError: code || 'network' }, s.linkedId);
      },
    );
  }, []);
}

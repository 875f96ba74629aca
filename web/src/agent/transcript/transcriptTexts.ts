import { formatCallDuration } from '../../core/format/duration';
import type { TranscriptSession } from './transcriptModel';

const UNAVAILABLE_TEXTS: Record<string, string> = {
  quota: 'A cota de minutos de IA da empresa acabou neste ciclo.',
  capacity: 'O limite de chamadas transcritas ao mesmo tempo foi atingido.',
  no_provider: 'Nenhuma conta de transcrição ao vivo disponível para a empresa.',
  platform_disabled: 'Nenhuma conta de transcrição ao vivo disponível para a empresa.',
  platform_paused: 'Nenhuma conta de transcrição ao vivo disponível para a empresa.',
  provider_invalid_key: 'A conta de transcrição ao vivo recusou a chave.',
  provider_key_unreadable: 'A conta de transcrição ao vivo recusou a chave.',
  provider_quota: 'A conta de transcrição ao vivo está sem créditos.',
  provider_limit: 'A conta de transcrição ao vivo atingiu o limite de sessões ao mesmo tempo.',
  opted_out: 'Este cliente pediu para não ser analisado.',
  paused: 'O Tandu da empresa está pausado.',
  disabled: 'O Tandu em Tempo Real não está ligado para a empresa.',
  recording_missing: 'A gravação desta chamada não foi encontrada.',
};

export function transcriptUnavailableText(reason: string): string {
  return UNAVAILABLE_TEXTS[reason] ?? 'O serviço de transcrição não respondeu.';
}

const END_TEXTS: Record<string, string> = {
  transferred: 'Chamada transferida',
  max_duration: 'Transcrição encerrada (tempo máximo)',
  service_stopped: 'Transcrição interrompida',
  provider_error: 'Transcrição interrompida',
};

export function transcriptEndText(reason: string): string {
  return END_TEXTS[reason] ?? 'Transcrição encerrada';
}

/**
 * A line's time from the start of the call: minutes and seconds, and the hours in front from one hour on
 * (a bare 02:05 at 1 h 2 min would read as two minutes).
 */
export function lineOffsetClock(seconds: number): string {
  const full = formatCallDuration(seconds);
  if (!Number.isFinite(seconds) || seconds < 3600) return full.slice(-5);
  const total = Math.floor(seconds);
  return `${Math.floor(total / 3600)}:${full.slice(-5)}`;
}

export interface SpeakerLabels {
  agent: string;
  customer: string;
}

export function transcriptCopyText(session: TranscriptSession | null, labels: SpeakerLabels): string {
  return (session?.segments ?? []).map((s) => `${labels[s.speaker]}: ${s.text}`).join('\n');
}

const DIGITS = /^\d+$/;

/** The drawer's labels: an internal call the user received puts the other party on the "agent" lines. */
export function drawerLabels(
  session: TranscriptSession | null,
  phone: { direction: string | null; remoteName: string; remoteNumber: string },
): SpeakerLabels {
  const party = phone.remoteName || phone.remoteNumber || 'Cliente';
  if (session?.direction === 'internal' && DIGITS.test(session.callerExt) && phone.direction === 'inbound') {
    return { agent: party, customer: 'Você' };
  }
  return { agent: 'Você', customer: party };
}

function internalCall(session: TranscriptSession): boolean {
  return session.direction === 'internal' && DIGITS.test(session.callerExt) && DIGITS.test(session.calleeExt);
}

/** The dock's shown and copied labels. */
export function dockLabels(
  session: TranscriptSession,
  ownExtension: string,
): { shown: SpeakerLabels; copied: SpeakerLabels } {
  if (!internalCall(session)) {
    return {
      shown: { agent: 'Você', customer: 'Cliente' },
      copied: { agent: 'Atendente', customer: 'Cliente' },
    };
  }
  const own = (ext: string) => (ext === ownExtension ? 'Você' : `Ramal ${ext}`);
  return {
    shown: { agent: own(session.callerExt), customer: own(session.calleeExt) },
    copied: { agent: `Ramal ${session.callerExt}`, customer: `Ramal ${session.calleeExt}` },
  };
}

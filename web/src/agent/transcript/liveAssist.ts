/** The texts and the header fields of the live assist tab, from the held session, the phone and the agent. */
import { formatIsoClock } from './callSummary';
import type { TranscriptSession } from './transcriptModel';
import { transcriptEndText, type SpeakerLabels } from './transcriptTexts';

const BASES_SUFFIX = ' A base de conhecimento continua disponível.';

export function liveAssistEmptyText(
  inCall: boolean,
  liveOn: boolean,
  hasBases: boolean,
): { title: string; text: string } {
  const suffix = hasBases ? BASES_SUFFIX : '';
  if (inCall && liveOn) {
    return {
      title: 'Chamada em andamento',
      text: 'A conversa aparece aqui assim que a transcrição ao vivo começar, se esta chamada for transcrita.',
    };
  }
  if (inCall) {
    return {
      title: 'Chamada sem transcrição ao vivo',
      text: `Esta chamada não é transcrita: o Tandu em Tempo Real não está ligado para o seu atendimento.${suffix}`,
    };
  }
  if (liveOn) {
    return {
      title: 'Sem chamada em andamento',
      text: hasBases
        ? 'A transcrição ao vivo e o resumo aparecem aqui quando você atender uma chamada.'
        : 'A transcrição ao vivo, o resumo e a base de conhecimento aparecem aqui quando você atender uma chamada.',
    };
  }
  return {
    title: 'Sem chamada em andamento',
    text: `Suas chamadas não são transcritas ao vivo: o Tandu em Tempo Real não está ligado para o seu atendimento.${suffix}`,
  };
}

export interface PhoneView {
  callState: string;
  remoteName: string;
  remoteNumber: string;
  queueLabel: string;
}

/** The title of the call header while no session is held. */
export function noSessionTitle(phone: PhoneView): string {
  if (phone.callState === 'idle') return 'Sem atendimento em andamento';
  if (phone.remoteName) return `${phone.remoteName} · ${phone.remoteNumber}`;
  if (phone.remoteNumber) return `Chamada com ${phone.remoteNumber}`;
  return 'Chamada em andamento';
}

const DIGITS = /^\d+$/;

export interface SessionHeader {
  live: boolean;
  title: string;
  queue: string;
  startWord: string;
  startTime: string;
  status: string;
  shown: SpeakerLabels;
  copied: SpeakerLabels;
}

/** Everything the session header and the transcript column show; the phone's fields count only while live. */
export function sessionHeader(
  session: TranscriptSession,
  phone: PhoneView,
  ownExtension: string,
): SessionHeader {
  const live = !session.ended && phone.callState !== 'idle';
  const internal =
    session.direction === 'internal' && DIGITS.test(session.callerExt) && DIGITS.test(session.calleeExt);
  const own = (ext: string) => (ext === ownExtension ? 'Você' : `Ramal ${ext}`);
  const shown = internal
    ? { agent: own(session.callerExt), customer: own(session.calleeExt) }
    : { agent: 'Você', customer: 'Cliente' };
  const copied = internal
    ? { agent: `Ramal ${session.callerExt}`, customer: `Ramal ${session.calleeExt}` }
    : { agent: 'Atendente', customer: 'Cliente' };

  let title: string;
  if (internal) {
    title = `Ramal ${session.callerExt === ownExtension ? session.calleeExt : session.callerExt}`;
  } else {
    const number = (live && phone.remoteNumber) || session.remoteNumber;
    const name = live ? phone.remoteName : '';
    title = name ? `${name} · ${number}` : number ? `Cliente ${number}` : 'Cliente';
  }
  const queue = (live && phone.queueLabel) || session.queueLabel;
  const startWord =
    session.direction === 'outbound'
      ? 'Realizada às'
      : session.direction === 'internal'
        ? 'Iniciada às'
        : 'Recebida às';
  let status: string;
  if (session.unavailable) status = 'Indisponível';
  else if (session.ended) {
    const at = formatIsoClock(session.endedAt);
    status = at ? `${transcriptEndText(session.endReason)} · ${at}` : transcriptEndText(session.endReason);
  } else status = 'Transcrevendo…';
  return {
    live,
    title,
    queue,
    startWord,
    startTime: formatIsoClock(session.startedAt),
    status,
    shown,
    copied,
  };
}

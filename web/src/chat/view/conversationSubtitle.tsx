/**
 * The line under a conversation's name: for a group its size, for internal chat the extension, department
 * and presence, for a customer the channel and where its session is (with the assistant, in a queue, with
 * the agent), as the queue and the session tell it.
 */
import type { ReactNode } from 'react';
import { PRESENCE_LABELS, PRESENCE_TEXT_CLASSES } from '../../core/ui/presence';
import { conversationChannel } from '../model/channels';
import { formatRelativeAgo } from '../model/dates';
import type { ConversationViewProps } from './ConversationView';

export type SubtitleInputs = Pick<
  ConversationViewProps,
  | 'conversation'
  | 'session'
  | 'contact'
  | 'presence'
  | 'viewingSession'
  | 'myAgentNumber'
  | 'participantCount'
>;

export function subtitleOf(props: SubtitleInputs, external: boolean): ReactNode {
  const { conversation: c, session, contact, presence, viewingSession, myAgentNumber } = props;
  if (c.type === 'group') {
    const n = props.participantCount;
    return n == null ? 'Grupo' : `Grupo · ${n} ${n === 1 ? 'participante' : 'participantes'}`;
  }
  if (!external) {
    const ext = c.participant_ext_number || contact?.extension_number;
    const parts = [ext ? `Ramal ${ext}` : '', contact?.department_name ?? ''].filter(Boolean).join(' · ');
    return (
      <>
        {parts}
        {presence && (
          <span className={PRESENCE_TEXT_CLASSES[presence]}>
            {parts ? ' · ' : ''}
            {PRESENCE_LABELS[presence]}
          </span>
        )}
      </>
    );
  }
  const parts: string[] = [];
  const channel = conversationChannel(c);
  if (channel === 'whatsapp') {
    const last = c.metadata?.last_customer_message_at;
    if (last) parts.push(`última mensagem do cliente ${formatRelativeAgo(last)}`);
  } else parts.push(channel === 'webchat' ? 'Visitante' : 'SMS');
  if (!c.is_closed && !viewingSession) {
    const status = session?.status ?? c.session?.status;
    const agent = session?.agent_number ?? c.session?.agent_number ?? '';
    const queue = session?.queue_name ?? c.session?.queue_name ?? '';
    if (status === 'bot') parts.push('com o assistente');
    else if (status === 'hubspot') parts.push('na caixa de entrada do HubSpot');
    else if (status === 'waiting' || status === 'offered') parts.push(queue ? `na fila ${queue}` : 'na fila');
    else if (status === 'assigned') {
      if (queue) parts.push(`fila ${queue}`);
      if (agent && myAgentNumber && agent === myAgentNumber) parts.push('com você');
      else parts.push(agent ? `agente ${agent}` : 'em atendimento');
    }
  }
  return parts.join(' · ');
}

/**
 * The facts of the customer session the panel shows: where it is, its campaign, queue and agent, how long
 * it waited (counting while it still waits), the agent's first reply, its transfers and how it closed.
 */
import { formatDuration } from '../../core/format/duration';
import type { ChatSession } from '../../session/records/chat';
import { formatDayTime } from '../model/dates';
import { closedByLabel, closeReasonLabel, sessionStatusLabel } from '../model/sessions';
import { InfoRow, SectionTitle, secondsBetween } from './detailsParts';

export function SessionFacts({
  session,
  current,
  agentText,
  waiting,
  waitSeconds,
}: {
  session: ChatSession;
  current: boolean;
  agentText: string;
  waiting: boolean;
  waitSeconds: number;
}) {
  return (
    <section className="border-b border-line px-4 py-3" data-testid="details-session">
      <SectionTitle>{current ? 'Atendimento atual' : 'Atendimento anterior'}</SectionTitle>
      <InfoRow label="Situação">{sessionStatusLabel(session)}</InfoRow>
      {session.inbox === 'hubspot' && <InfoRow label="Atendido em">Caixa de entrada do HubSpot</InfoRow>}
      {session.campaign_name && (
        <InfoRow label="Campanha">
          <span title={session.campaign_name}>{session.campaign_name}</span>
        </InfoRow>
      )}
      {session.queue_name && <InfoRow label="Fila">{session.queue_name}</InfoRow>}
      {agentText && <InfoRow label="Agente">{agentText}</InfoRow>}
      {session.queued_at && (
        <>
          <InfoRow label="Entrou na fila">{formatDayTime(session.queued_at)}</InfoRow>
          <InfoRow label={waiting ? 'Aguardando há' : 'Tempo na fila'}>
            <span data-testid="session-wait">{formatDuration(waitSeconds)}</span>
          </InfoRow>
        </>
      )}
      {session.assigned_at && session.first_human_reply_at && (
        <InfoRow label="1ª resposta do agente">
          {formatDuration(secondsBetween(session.assigned_at, session.first_human_reply_at))}
        </InfoRow>
      )}
      {(session.transfer_count ?? 0) > 0 && (
        <InfoRow label="Transferências">{session.transfer_count}</InfoRow>
      )}
      {session.status === 'closed' && (
        <>
          {session.closed_by && <InfoRow label="Encerrado por">{closedByLabel(session)}</InfoRow>}
          {session.close_reason && <InfoRow label="Motivo">{closeReasonLabel(session.close_reason)}</InfoRow>}
        </>
      )}
    </section>
  );
}

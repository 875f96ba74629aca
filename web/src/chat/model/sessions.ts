import { formatClock, formatDayLabel } from './dates';
import { parseTime } from './time';
import type { ChatMessage, ChatSession } from '../../session/records/chat';

/** Slack around a session's window when a message carries no session id of its own. */
export const SESSION_MATCH_SLACK_MS = 1000;

export const CLOSE_REASON_LABELS: Record<string, string> = {
  resolved: 'Resolvido',
  no_response: 'Cliente não respondeu',
  spam: 'Spam',
  duplicate: 'Duplicado',
  other: 'Outro',
  transferred_out: 'Transferido',
  inactivity: 'Sem mensagens (inatividade)',
  max_wait: 'Tempo máximo na fila',
  no_agents: 'Sem agentes logados',
  outside_hours: 'Fora do horário',
  flow_error: 'Erro no fluxo',
  delivery_failed: 'Falha ao enviar',
  delivery_window_closed: 'Janela de 24h fechada',
  loop_limit: 'Limite de passos do fluxo',
  completed: 'Fluxo concluído',
  hubspot_closed: 'Encerrado na caixa de entrada do HubSpot',
  inbox_unavailable: 'Caixa de entrada do HubSpot indisponível',
  inbox_inactive: 'Sem atividade na caixa de entrada do HubSpot',
};

/** The reasons an agent picks from when closing a session, in the order offered. */
export const CLOSE_REASONS = ['resolved', 'no_response', 'spam', 'duplicate', 'other'] as const;

export const CHAT_CLOSED_BY_LABELS: Record<string, string> = {
  agent: 'Encerrado pelo agente',
  customer: 'Encerrado pelo cliente',
  bot: 'Encerrado pelo bot',
  timeout: 'Tempo esgotado',
  system: 'Encerrado pelo sistema',
  supervisor: 'Encerrado pelo supervisor',
  hubspot: 'Encerrado no HubSpot',
};

export const CHAT_BOT_END_LABELS: Record<string, string> = {
  end: 'Encerrado pelo bot',
  timeout: 'Tempo esgotado',
  no_match: 'Sem resposta válida',
  invalid: 'Resposta inválida',
  loop_limit: 'Limite de passos do bot',
  config_error: 'Erro de configuração do fluxo',
  node_missing: 'Passo do fluxo não encontrado',
  delivery_window_closed: 'Janela de 24h fechada',
  delivery_failed: 'Falha de envio',
  no_flow: 'Sem fluxo publicado',
  handoff_queue: 'Transferido para a fila',
  handoff_extension: 'Transferido para o agente',
  handoff_hubspot: 'Enviado à caixa de entrada do HubSpot',
};

// Own-key lookups only: a reason such as "constructor" must not find Object.prototype's members.
function labelIn(table: Record<string, string>, key: string | null | undefined): string | undefined {
  return key && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

const CLOSED = 'Encerrado';

export function sessionStatusLabel(
  session: Pick<ChatSession, 'status' | 'closed_by' | 'bot_end_reason'>,
): string {
  switch (session.status) {
    case 'bot':
      return 'No bot';
    case 'waiting':
    case 'offered':
      return 'Na fila';
    case 'assigned':
      return 'Em atendimento';
    case 'hubspot':
      return 'Na caixa de entrada do HubSpot';
  }
  const closedBy = labelIn(CHAT_CLOSED_BY_LABELS, session.closed_by);
  if (session.closed_by === 'bot' || session.closed_by === 'timeout') {
    return labelIn(CHAT_BOT_END_LABELS, session.bot_end_reason) ?? closedBy ?? CLOSED;
  }
  return closedBy ?? CLOSED;
}

export function sessionAssigneeLabel(
  session: Pick<ChatSession, 'inbox' | 'agent_number' | 'queue_name' | 'queue_id' | 'assigned_extension_id'>,
): string {
  if (session.inbox === 'hubspot') return 'HubSpot';
  if (session.agent_number) return `Agente ${session.agent_number}`;
  if (session.queue_name) return `Fila ${session.queue_name}`;
  if (session.queue_id != null) return 'Fila';
  if (session.assigned_extension_id != null) return 'Agente';
  return 'Bot';
}

/** For example "Hoje 14:02–14:35", or "Ontem desde 09:10" for a session still open. */
export function sessionTimeRange(
  session: Pick<ChatSession, 'created_at' | 'closed_at'>,
  now: number = Date.now(),
): string {
  const day = formatDayLabel(session.created_at, now);
  const start = formatClock(session.created_at);
  if (session.closed_at) return `${day} ${start}–${formatClock(session.closed_at)}`;
  return `${day} desde ${start}`;
}

export function closeReasonLabel(reason: string | null | undefined): string {
  if (!reason) return '';
  return labelIn(CLOSE_REASON_LABELS, reason) ?? reason;
}

export function closedByLabel(session: Pick<ChatSession, 'closed_by'>): string {
  if (!session.closed_by) return '';
  return labelIn(CHAT_CLOSED_BY_LABELS, session.closed_by) ?? CLOSED;
}

type SessionWindow = Pick<ChatSession, 'id' | 'created_at' | 'closed_at'>;
type MatchedMessage = Pick<ChatMessage, 'session_id' | 'created_at'>;

function inWindow(message: MatchedMessage, session: SessionWindow, openEnded: boolean): boolean {
  const at = parseTime(message.created_at);
  const start = parseTime(session.created_at);
  if (at === null || start === null) return false;
  if (at < start - SESSION_MATCH_SLACK_MS) return false;
  const end = openEnded ? null : parseTime(session.closed_at);
  return end === null || at <= end + SESSION_MATCH_SLACK_MS;
}

function hasSessionId(message: MatchedMessage): message is MatchedMessage & { session_id: number } {
  return message.session_id !== null && message.session_id !== undefined;
}

/**
 * The messages of one session's thread. A message tied to a session belongs to that one only; others go by
 * time. The current session is open-ended, so later messages and pending copies stay in it.
 */
export function messagesOfSession<M extends MatchedMessage>(
  messages: readonly M[],
  session: SessionWindow,
  isCurrent = false,
): M[] {
  return messages.filter((m) =>
    hasSessionId(m) ? m.session_id === session.id : inWindow(m, session, isCurrent),
  );
}

/**
 * The id of the session a message belongs to, or null. Sessions come newest first, as the server lists
 * them: the first one is the current, open-ended session.
 */
export function sessionOfMessage(message: MatchedMessage, sessions: readonly SessionWindow[]): number | null {
  if (hasSessionId(message)) return message.session_id;
  const found = sessions.find((s, index) => inWindow(message, s, index === 0));
  return found ? found.id : null;
}

/** Whether the start of the shown session's thread is loaded, so that its marker may be drawn. */
export function isThreadStart(
  messages: readonly Pick<ChatMessage, 'id' | 'session_id' | 'created_at'>[],
  session: Pick<ChatSession, 'id' | 'created_at'> | null | undefined,
  hasOlder: boolean,
): boolean {
  if (!hasOlder) return true;
  if (!session) return false;
  let oldest: Pick<ChatMessage, 'id' | 'session_id' | 'created_at'> | null = null;
  for (const m of messages) {
    if (m.id > 0 && (oldest === null || m.id < oldest.id)) oldest = m;
  }
  if (!oldest) return false;
  if (hasSessionId(oldest)) return oldest.session_id < session.id;
  const at = parseTime(oldest.created_at);
  const start = parseTime(session.created_at);
  return at !== null && start !== null && at < start - SESSION_MATCH_SLACK_MS;
}

import { ArrowRightLeft, MessageSquareText, X } from 'lucide-react';
import { useState } from 'react';
import { Chip, type ChipTone } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { evaluateAlerts, hasAlertRule } from '../alerts/alertRules';
import { AlertPill, alertBlinkClass, alertInk, alertStyle } from '../alerts/alertStyle';
import type { ActiveChatSession, DashboardData } from '../data/dashboardTypes';
import { elapsedSeconds, widgetChatQueueIds } from '../data/metrics';
import { ChatSessionActionDialog } from '../dialogs/ChatSessionActionDialog';
import type { Widget } from '../model/dashboardModel';
import { TABLE_CELL_CLASS, TABLE_HEAD_CLASS, formatWidgetDuration, sortRows, TABLE_CLASS } from './formats';
import { ServerUpdateNotice, SortableHeader, TodayLoading } from './shared';
import type { WidgetProps } from './widgetProps';

export const PENDING_RED_S = 120;

export const SESSION_CHANNEL_LABELS: Record<string, string> = {
  whatsapp: 'WhatsApp',
  webchat: 'WebChat',
  sms: 'SMS',
};

const STATUS_BADGES: Record<string, { label: string; tone: ChipTone }> = {
  waiting: { label: 'Esperando', tone: 'warn' },
  offered: { label: 'Oferecido', tone: 'info' },
  assigned: { label: 'Em atendimento', tone: 'ok' },
};

export interface ChatSessionRow {
  s: ActiveChatSession;
  key: string | number;
  status: number;
  customer: string;
  channel: string;
  queue: string;
  agent: string;
  wait: number;
  talk: number;
  pending: number;
}

const str = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));
const time = (v: unknown) => {
  const ms = typeof v === 'string' && v ? Date.parse(v) : NaN;
  return Number.isFinite(ms) ? ms : NaN;
};
const isAssigned = (s: ActiveChatSession) => s.status === 'assigned' && !!str(s.assigned_at);

/** Since when the customer waits for the agent's answer, or null when nobody waits. */
export function pendingSince(s: ActiveChatSession): string | null {
  if (!isAssigned(s)) return null;
  const customer = str(s.last_customer_msg_at);
  if (str(s.first_response_at)) {
    const agent = str(s.last_agent_msg_at);
    if (customer && (!agent || time(customer) > time(agent))) return customer;
    return null;
  }
  if (customer && time(customer) > time(s.assigned_at)) return customer;
  return str(s.assigned_at);
}

export function chatSessionRows(data: DashboardData, widget: Widget): ChatSessionRow[] {
  const ids = widgetChatQueueIds(widget, data);
  return (data.chatSessions ?? [])
    .filter((s) => ids.includes(Number(s.queue_id)))
    .map((s) => {
      const assigned = isAssigned(s);
      const channel = str(s.channel_type);
      const since = pendingSince(s);
      return {
        s,
        key: s.id,
        status: s.status === 'waiting' ? 0 : s.status === 'offered' ? 1 : 2,
        customer: str(s.customer_name) || 'Visitante',
        channel: Object.prototype.hasOwnProperty.call(SESSION_CHANNEL_LABELS, channel)
          ? SESSION_CHANNEL_LABELS[channel]
          : channel,
        queue: str(s.queue_name) || `Fila ${str(s.queue_id)}`,
        agent: str(s.agent_name) || str(s.agent_number),
        wait: assigned
          ? Math.max(0, Math.floor((time(s.assigned_at) - time(s.queued_at)) / 1000)) || 0
          : elapsedSeconds(str(s.queued_at), data.now),
        talk: assigned ? elapsedSeconds(str(s.assigned_at), data.now) : -1,
        pending: since ? elapsedSeconds(since, data.now) : -1,
      };
    });
}

const COLUMNS: { key: keyof ChatSessionRow; label: string; title?: string; time?: boolean }[] = [
  { key: 'status', label: 'Status' },
  { key: 'channel', label: 'Canal' },
  { key: 'customer', label: 'Cliente' },
  { key: 'queue', label: 'Fila' },
  { key: 'agent', label: 'Agente' },
  {
    key: 'wait',
    label: 'Espera na fila',
    title: 'Da entrada na fila até chegar ao agente; corre enquanto espera',
    time: true,
  },
  { key: 'talk', label: 'Em atendimento', title: 'Desde que o atendimento chegou ao agente', time: true },
  {
    key: 'pending',
    label: 'Sem resposta há',
    title:
      'Há quanto tempo o cliente espera a resposta do agente (primeira resposta, ou uma mensagem depois da última do agente)',
    time: true,
  },
];

export function ChatSessionsWidget({ widget, data, onChange }: WidgetProps) {
  const [action, setAction] = useState<{ session: ActiveChatSession; kind: 'close' | 'transfer' } | null>(
    null,
  );
  if (!data.chatEnabled) {
    return <EmptyState compact title="Filas de chat não liberadas para o seu usuário" className="h-full" />;
  }
  if (data.chatSessionsUnavailable) return <ServerUpdateNotice />;
  if (!data.chatSessions) return <TodayLoading />;
  const rows = sortRows(
    chatSessionRows(data, widget),
    widget.sort ?? { key: 'pending', dir: -1 },
    (r, key) => r[key as keyof ChatSessionRow],
  );
  if (rows.length === 0) {
    return (
      <EmptyState
        compact
        icon={MessageSquareText}
        title="Nenhum atendimento de chat aberto"
        text="Os chats esperando na fila ou com um agente aparecem aqui."
        className="h-full"
      />
    );
  }
  const ruled = hasAlertRule(widget, 'pending');
  return (
    <>
      <table className={TABLE_CLASS}>
        <thead>
          <tr>
            {COLUMNS.map((c) => (
              <SortableHeader
                key={c.key}
                label={c.label}
                title={c.title}
                colKey={c.key}
                left={!c.time}
                defaultDir={c.time ? -1 : 1}
                widget={widget}
                onChange={onChange}
              />
            ))}
            {data.agentActions && (
              <th scope="col" className={cn(TABLE_HEAD_CLASS, 'text-right')}>
                Ações
              </th>
            )}
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => {
            const hit = ruled && r.pending >= 0 ? evaluateAlerts(widget, 'pending', r.pending) : null;
            const badge = STATUS_BADGES[r.s.status];
            const ext = str(r.s.agent_extension);
            return (
              <tr
                key={r.key}
                data-session={r.key}
                title={hit?.title}
                className={alertBlinkClass(hit)}
                style={hit ? alertStyle(hit) : undefined}
              >
                <td className={TABLE_CELL_CLASS}>
                  <Chip tone={badge?.tone ?? 'neutral'}>{badge?.label ?? r.s.status}</Chip>
                </td>
                <td className={TABLE_CELL_CLASS}>{r.channel}</td>
                <td className={cn(TABLE_CELL_CLASS, 'font-semibold')}>{r.customer}</td>
                <td className={TABLE_CELL_CLASS}>{r.queue}</td>
                <td className={TABLE_CELL_CLASS}>
                  {r.agent ? (
                    <>
                      {r.agent}
                      {ext && <span className="text-fg-3"> · Ramal {ext}</span>}
                    </>
                  ) : (
                    <span className="italic text-fg-3">
                      {r.s.status === 'offered' ? 'oferecendo…' : 'ninguém ainda'}
                    </span>
                  )}
                </td>
                <td className={cn(TABLE_CELL_CLASS, 'text-center font-mono')}>
                  {formatWidgetDuration(r.wait)}
                </td>
                <td className={cn(TABLE_CELL_CLASS, 'text-center font-mono')}>
                  {r.talk < 0 ? <span className="text-fg-3">—</span> : formatWidgetDuration(r.talk)}
                </td>
                <td
                  className={cn(
                    TABLE_CELL_CLASS,
                    'text-center font-mono',
                    !ruled && r.pending >= PENDING_RED_S && 'font-semibold text-danger',
                  )}
                  data-late={!ruled && r.pending >= PENDING_RED_S ? 'true' : undefined}
                >
                  {r.pending < 0 ? (
                    <span className="text-fg-3">—</span>
                  ) : hit ? (
                    <AlertPill hit={hit}>
                      <span style={{ color: alertInk(hit) }}>{formatWidgetDuration(r.pending)}</span>
                    </AlertPill>
                  ) : (
                    formatWidgetDuration(r.pending)
                  )}
                </td>
                {data.agentActions && (
                  <td className={cn(TABLE_CELL_CLASS, 'text-right')}>
                    <span className="inline-flex gap-1">
                      {isAssigned(r.s) && (
                        <IconButton
                          size={26}
                          title="Transferir para outra fila ou agente"
                          aria-label="Transferir para outra fila ou agente"
                          onClick={() => setAction({ session: r.s, kind: 'transfer' })}
                        >
                          <ArrowRightLeft size={14} />
                        </IconButton>
                      )}
                      <IconButton
                        size={26}
                        tone="danger"
                        title="Encerrar o atendimento"
                        aria-label="Encerrar o atendimento"
                        onClick={() => setAction({ session: r.s, kind: 'close' })}
                      >
                        <X size={14} />
                      </IconButton>
                    </span>
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
      {action && (
        <ChatSessionActionDialog
          session={action.session}
          kind={action.kind}
          data={data}
          onClose={() => setAction(null)}
          onDone={data.reloadChatSessions}
        />
      )}
    </>
  );
}

import { useEffect, useState } from 'react';
import { ArrowLeftRight } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { ChannelBadge } from '../model/ChannelBadge';
import { CLOSE_REASON_LABELS, CLOSE_REASONS } from '../model/sessions';

export interface TransferQueue {
  id: number;
  name: string;
  channel?: string | null;
}

export interface TransferAgent {
  agent_number: string;
  name?: string | null;
  state?: string | null;
}

export interface TransferTargets {
  queues?: TransferQueue[];
  agents?: TransferAgent[];
  inbox?: { label?: string | null; available?: boolean; reason?: string | null } | null;
}

export type TransferBody =
  | { target_queue_id: number; note?: string }
  | { target_agent_number: string; note?: string }
  | { target_inbox: 'hubspot'; note?: string };

export type TransferKind = 'queue' | 'agent' | 'inbox';

export const AGENT_STATE_LABELS: Record<string, string> = {
  available: 'Disponível',
  ringing: 'Chamando',
  in_call: 'Em chamada',
  paused: 'Em pausa',
  logged_out: 'Deslogado',
};

const POSITIVE_STATES = new Set(['available', 'in_call', 'ringing']);

export function agentStateLabel(state: string | null | undefined): string {
  if (!state) return '';
  return Object.prototype.hasOwnProperty.call(AGENT_STATE_LABELS, state) ? AGENT_STATE_LABELS[state] : state;
}

/** The targets the form lists: never the session's own queue, never the user as an agent. */
export function transferChoices(
  targets: TransferTargets | null,
  currentQueueId: number | null | undefined,
  myAgentNumber: string | null | undefined,
): { queues: TransferQueue[]; agents: TransferAgent[] } {
  const queues = (targets?.queues ?? []).filter((q) => currentQueueId == null || q.id !== currentQueueId);
  const agents = (targets?.agents ?? []).filter((a) => !myAgentNumber || a.agent_number !== myAgentNumber);
  return { queues, agents };
}

/** The body for the kind shown, or null while that kind has nothing valid chosen. */
export function transferBody(
  kind: TransferKind,
  choice: { queueId: number | null; agentNumber: string | null; inboxAvailable: boolean },
  note: string,
): TransferBody | null {
  const trimmed = note.trim();
  const withNote = trimmed ? { note: trimmed } : {};
  if (kind === 'queue')
    return choice.queueId != null ? { target_queue_id: choice.queueId, ...withNote } : null;
  if (kind === 'agent')
    return choice.agentNumber ? { target_agent_number: choice.agentNumber, ...withNote } : null;
  return choice.inboxAvailable ? { target_inbox: 'hubspot', ...withNote } : null;
}

export function closeSessionBody(reason: string, note: string): { reason: string; note: string } {
  return { reason, note: note.trim() };
}

const chip = (on: boolean) =>
  cn(
    'h-7 rounded-full border px-3 text-[12px] font-medium',
    on
      ? 'border-primary-500 bg-primary-500 text-white'
      : 'border-line bg-surface text-fg-2 hover:bg-hover hover:text-fg',
  );

export interface TransferSessionFormProps {
  myAgentNumber?: string | null;
  currentQueueId?: number | null;
  load?: () => Promise<TransferTargets | null | undefined>;
  onCancel(): void;
  onConfirm(body: TransferBody): Promise<unknown>;
}

export function TransferSessionForm({
  myAgentNumber,
  currentQueueId,
  load,
  onCancel,
  onConfirm,
}: TransferSessionFormProps) {
  const [kind, setKind] = useState<TransferKind>('queue');
  const [targets, setTargets] = useState<TransferTargets | null>(null);
  const [loading, setLoading] = useState(true);
  const [queueId, setQueueId] = useState<number | null>(null);
  const [agentNumber, setAgentNumber] = useState<string | null>(null);
  const [note, setNote] = useState('');
  const [sending, setSending] = useState(false);

  useEffect(() => {
    if (!load) {
      setLoading(false);
      return undefined;
    }
    let alive = true;
    load()
      .then((result) => {
        if (alive) setTargets(result ?? null);
      })
      .catch(() => undefined)
      .finally(() => {
        if (alive) setLoading(false);
      });
    return () => {
      alive = false;
    };
  }, [load]);

  const { queues, agents } = transferChoices(targets, currentQueueId, myAgentNumber);
  const inbox = targets?.inbox ?? null;
  const body = transferBody(kind, { queueId, agentNumber, inboxAvailable: Boolean(inbox?.available) }, note);

  const confirm = async () => {
    if (!body || sending) return;
    setSending(true);
    try {
      await onConfirm(body);
    } finally {
      setSending(false);
    }
  };

  const row = (on: boolean) =>
    cn(
      'flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[12.5px]',
      on ? 'bg-selected text-primary-700 dark:text-primary-300' : 'text-fg hover:bg-hover',
    );

  return (
    <div
      role="group"
      aria-label="Transferir atendimento"
      className="flex shrink-0 flex-col gap-2 border-b border-line bg-surface px-3 py-2.5"
    >
      <div className="flex flex-wrap items-center gap-2">
        <span className="flex-1 text-[12.5px] font-medium text-fg">Transferir este atendimento para</span>
        <button
          type="button"
          aria-pressed={kind === 'queue'}
          className={chip(kind === 'queue')}
          onClick={() => setKind('queue')}
        >
          Fila
        </button>
        <button
          type="button"
          aria-pressed={kind === 'agent'}
          className={chip(kind === 'agent')}
          onClick={() => setKind('agent')}
        >
          Agente
        </button>
        {/* The targets answer after the form is drawn: the third chip's place is kept from the first frame,
            so "Fila" and "Agente" never move under a pointer already on its way to them. */}
        {inbox ? (
          <button
            type="button"
            aria-pressed={kind === 'inbox'}
            className={chip(kind === 'inbox')}
            onClick={() => setKind('inbox')}
          >
            HubSpot
          </button>
        ) : (
          <span aria-hidden="true" className={cn(chip(false), 'invisible inline-flex items-center')}>
            HubSpot
          </span>
        )}
      </div>
      {/* One height whatever the answer lists, so the note and the buttons below stay where they were drawn. */}
      <div
        data-testid="transfer-targets"
        className="h-[176px] overflow-y-auto rounded-lg border border-line p-1"
      >
        {loading ? (
          <div className="px-2 py-1.5 text-[12.5px] text-fg-3">Carregando…</div>
        ) : kind === 'inbox' ? (
          <div className="px-2 py-1.5">
            <div className="text-[12.5px] font-medium text-fg">
              {inbox?.label || 'Caixa de entrada do HubSpot'}
            </div>
            {inbox?.available ? (
              <div className="text-[11.5px] text-fg-3">
                A equipe do HubSpot responde de lá e o atendimento sai da sua lista.
              </div>
            ) : (
              <div className="text-[11.5px] text-warn">{inbox?.reason || 'Indisponível'}</div>
            )}
          </div>
        ) : kind === 'queue' ? (
          queues.length === 0 ? (
            <div className="px-2 py-1.5 text-[12.5px] text-fg-3">Nenhuma outra fila ativa.</div>
          ) : (
            queues.map((q) => (
              <button
                key={q.id}
                type="button"
                aria-pressed={queueId === q.id}
                className={row(queueId === q.id)}
                onClick={() => setQueueId(q.id)}
              >
                <span className="min-w-0 flex-1 truncate">{q.name}</span>
                {q.channel && <ChannelBadge channel={q.channel} />}
              </button>
            ))
          )
        ) : agents.length === 0 ? (
          <div className="px-2 py-1.5 text-[12.5px] text-fg-3">
            Nenhum outro agente logado nas filas de chat.
          </div>
        ) : (
          agents.map((a) => (
            <button
              key={a.agent_number}
              type="button"
              aria-pressed={agentNumber === a.agent_number}
              className={row(agentNumber === a.agent_number)}
              onClick={() => setAgentNumber(a.agent_number)}
            >
              <span className="font-mono text-[11.5px] text-fg-3">{a.agent_number}</span>
              <span className="min-w-0 flex-1 truncate">{a.name || `Agente ${a.agent_number}`}</span>
              <span
                className={cn('text-[11.5px]', POSITIVE_STATES.has(a.state ?? '') ? 'text-ok' : 'text-warn')}
              >
                {agentStateLabel(a.state)}
              </span>
            </button>
          ))
        )}
      </div>
      <div className="flex items-center gap-2">
        <input
          value={note}
          onChange={(e) => setNote(e.target.value)}
          placeholder="Observação para quem recebe (opcional)"
          aria-label="Observação para quem recebe"
          className="h-8 min-w-0 flex-1 rounded-md border border-line bg-surface px-2.5 text-[12.5px] text-fg outline-none focus:border-primary-400"
        />
        <Button size="sm" variant="secondary" disabled={sending} onClick={onCancel}>
          Cancelar
        </Button>
        <Button
          size="sm"
          variant="primary"
          loading={sending}
          disabled={!body}
          icon={<ArrowLeftRight size={14} aria-hidden="true" />}
          onClick={() => void confirm()}
        >
          Transferir
        </Button>
      </div>
    </div>
  );
}

export interface CloseSessionFormProps {
  busy?: boolean;
  onCancel(): void;
  onConfirm(reason: string, note: string): void;
}

export function CloseSessionForm({ busy, onCancel, onConfirm }: CloseSessionFormProps) {
  const [reason, setReason] = useState<string>('resolved');
  const [note, setNote] = useState('');
  return (
    <div
      role="group"
      aria-label="Encerrar atendimento"
      className="flex shrink-0 flex-col gap-2 border-b border-line bg-warn-soft px-3 py-2.5"
    >
      <span className="text-[12.5px] font-medium text-fg">Encerrar este atendimento · como terminou?</span>
      <div className="flex flex-wrap gap-1.5">
        {CLOSE_REASONS.map((r) => (
          <button
            key={r}
            type="button"
            aria-pressed={reason === r}
            className={chip(reason === r)}
            onClick={() => setReason(r)}
          >
            {CLOSE_REASON_LABELS[r]}
          </button>
        ))}
      </div>
      <textarea
        rows={2}
        value={note}
        onChange={(e) => setNote(e.target.value)}
        placeholder="Nota interna (opcional) — fica no histórico do atendimento, o cliente não vê"
        aria-label="Nota interna"
        className="resize-none rounded-md border border-line bg-surface px-2.5 py-1.5 text-[12.5px] text-fg outline-none focus:border-primary-400"
      />
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="secondary" disabled={busy} onClick={onCancel}>
          Cancelar
        </Button>
        <Button
          size="sm"
          variant="primary"
          loading={busy}
          onClick={() => {
            const body = closeSessionBody(reason, note);
            onConfirm(body.reason, body.note);
          }}
        >
          Encerrar
        </Button>
      </div>
    </div>
  );
}

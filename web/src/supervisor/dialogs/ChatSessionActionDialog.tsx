import { ArrowRightLeft, LoaderCircle, X, XCircle } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useDialogFocus } from '../../core/ui/useDialogFocus';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import type { ActiveChatSession, DashboardData } from '../data/dashboardTypes';
import { agentLiveOf } from '../data/metrics';
import { supervisorApi } from '../data/supervisorApi';
import type { ScopeAgent } from '../data/supervisorScopeStore';
import { actionErrorText } from './AgentActionsDialog';
import { useTopmostEscape } from '../../core/ui/useTopmostEscape';

export const CHAT_SESSION_ACTION_ERROR = 'Não foi possível concluir a ação';
export const NOTE_MAX = 1_000;

const str = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));

export function sessionHead(session: ActiveChatSession): string {
  const name = str(session.agent_name);
  const number = str(session.agent_number);
  const agent = name ? (number ? `${name} (${number})` : name) : number || 'sem agente';
  return [str(session.customer_name) || 'Visitante', str(session.queue_name) || 'sem fila', agent].join(
    ' · ',
  );
}

/** Chat queues a session can go to: every scope chat queue but its own. */
export function targetQueues(data: Pick<DashboardData, 'chatQueues'>, session: ActiveChatSession) {
  return data.chatQueues.filter((q) => q.queue_id !== Number(session.queue_id));
}

/** Chat agents who can take it now: logged in, not paused, not the session's own agent; by name. */
export function targetAgents(data: DashboardData, session: ActiveChatSession): ScopeAgent[] {
  const own = str(session.agent_number);
  const collator = new Intl.Collator('pt-BR');
  return data.agents
    .filter((a) => Array.isArray(a.chat_queues) && a.chat_queues.length > 0 && String(a.agent_number) !== own)
    .filter((a) => {
      const kind = agentLiveOf(data, a).kind;
      return kind !== 'logged_out' && kind !== 'paused';
    })
    .sort((a, b) => collator.compare(a.name, b.name));
}

export interface ChatSessionActionDialogProps {
  session: ActiveChatSession;
  kind: 'close' | 'transfer';
  data: DashboardData;
  onClose: () => void;
  onDone: () => void;
}

export function ChatSessionActionDialog({
  session,
  kind,
  data,
  onClose,
  onDone,
}: ChatSessionActionDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [note, setNote] = useState('');
  const [target, setTarget] = useState<'queue' | 'agent'>('queue');
  const [queueId, setQueueId] = useState(0);
  const [agentNumber, setAgentNumber] = useState('');
  // The latest close, for the closes that come after an await.
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });
  const alive = useRef(true);
  useTopmostEscape(onClose);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const closing = kind === 'close';
  const title = closing ? 'Encerrar atendimento' : 'Transferir atendimento';
  const head = sessionHead(session);
  const queues = targetQueues(data, session);
  const agents = targetAgents(data, session);
  const ready = closing || (target === 'queue' ? queueId > 0 : agentNumber !== '');

  const send = async () => {
    setBusy(true);
    setError('');
    const trimmed = note.trim();
    try {
      const answer = closing
        ? await supervisorApi.chatSessionClose(session.id, trimmed)
        : await supervisorApi.chatSessionTransfer(
            session.id,
            target === 'queue'
              ? { target_queue_id: queueId, note: trimmed }
              : { target_agent_number: agentNumber, note: trimmed },
          );
      if (!alive.current) return;
      if (answer?.success) {
        onDone();
        closeRef.current();
        return;
      }
      setError(actionErrorText(answer, CHAT_SESSION_ACTION_ERROR));
    } catch (e) {
      if (alive.current) setError(actionErrorText(e, CHAT_SESSION_ACTION_ERROR));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const Icon = closing ? XCircle : ArrowRightLeft;
  const field =
    'h-9 w-full rounded-lg border border-line bg-surface px-2.5 text-[13px] text-fg outline-none focus:border-primary-400';

  return (
    <div
      role="presentation"
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/30 p-4"
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="flex w-[440px] max-w-full flex-col overflow-hidden rounded-2xl border border-line bg-surface shadow-xl"
      >
        <div className="flex items-center gap-3 px-5 pb-3 pt-5">
          <span
            className={cn(
              'flex h-10 w-10 shrink-0 items-center justify-center rounded-full',
              closing ? 'bg-danger-soft text-danger' : 'bg-selected text-primary-600',
            )}
          >
            <Icon size={18} aria-hidden="true" />
          </span>
          <div className="min-w-0 flex-1">
            <div className="text-[15px] font-semibold text-fg">{title}</div>
            <div className="truncate text-[12.5px] text-fg-3" title={head}>
              {head}
            </div>
          </div>
          <IconButton size={30} title="Fechar" aria-label="Fechar" data-dialog-close onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>
        <div className="flex flex-col gap-3 px-5 pb-4">
          {closing ? (
            <p className="text-[13px] text-fg-2">
              O atendimento sai da fila e da tela do agente, e fica no histórico como encerrado pelo
              supervisor.
            </p>
          ) : (
            <>
              <div
                role="radiogroup"
                aria-label="Destino"
                className="grid grid-cols-2 gap-1 rounded-lg bg-app p-1"
              >
                {(
                  [
                    ['queue', 'Outra fila de chat'],
                    ['agent', 'Um agente logado'],
                  ] as const
                ).map(([key, label]) => (
                  <button
                    key={key}
                    type="button"
                    role="radio"
                    aria-checked={target === key}
                    tabIndex={target === key ? 0 : -1}
                    onKeyDown={onRadioKeyDown}
                    onClick={() => setTarget(key)}
                    className={cn(
                      'h-8 rounded-md text-[12.5px]',
                      target === key ? 'bg-surface font-medium text-fg shadow-card' : 'text-fg-2',
                    )}
                  >
                    {label}
                  </button>
                ))}
              </div>
              {target === 'queue' ? (
                <label className="flex flex-col gap-1 text-[12.5px] font-medium text-fg-2">
                  Fila de chat
                  <select
                    className={field}
                    value={queueId}
                    onChange={(e) => setQueueId(Number(e.target.value))}
                  >
                    <option value={0}>Escolha a fila</option>
                    {queues.map((q) => (
                      <option key={q.queue_id} value={q.queue_id}>
                        {q.queue_name || `Fila ${q.queue_id}`}
                      </option>
                    ))}
                  </select>
                  <span className="font-normal text-fg-3">
                    Volta a esperar na fila escolhida, com a mensagem de boas-vindas dela.
                  </span>
                </label>
              ) : (
                <label className="flex flex-col gap-1 text-[12.5px] font-medium text-fg-2">
                  Agente
                  <select
                    className={field}
                    value={agentNumber}
                    onChange={(e) => setAgentNumber(e.target.value)}
                  >
                    <option value="">
                      {agents.length === 0
                        ? 'Nenhum agente de chat logado e fora de pausa'
                        : 'Escolha o agente'}
                    </option>
                    {agents.map((a) => (
                      <option key={a.agent_number} value={a.agent_number}>
                        {a.name} ({a.agent_number})
                      </option>
                    ))}
                  </select>
                  <span className="font-normal text-fg-3">
                    O atendimento aparece na tela do agente na hora.
                  </span>
                </label>
              )}
            </>
          )}
          <label className="flex flex-col gap-1 text-[12.5px] font-medium text-fg-2">
            Nota interna (opcional)
            <textarea
              rows={2}
              maxLength={NOTE_MAX}
              value={note}
              onChange={(e) => setNote(e.target.value.slice(0, NOTE_MAX))}
              placeholder={closing ? 'Por que o atendimento foi encerrado' : 'Contexto para quem vai receber'}
              className="resize-none rounded-lg border border-line bg-surface px-2.5 py-2 text-[13px] font-normal text-fg outline-none focus:border-primary-400"
            />
          </label>
          {error && (
            <p role="alert" className="text-[12.5px] text-danger">
              {error}
            </p>
          )}
        </div>
        <div className="flex justify-end gap-2 border-t border-line px-5 py-3">
          <Button size="sm" disabled={busy} onClick={onClose}>
            Cancelar
          </Button>
          <Button
            size="sm"
            variant={closing ? 'danger' : 'primary'}
            disabled={busy || !ready}
            onClick={() => void send()}
          >
            {busy && <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />}
            {closing ? 'Encerrar' : 'Transferir'}
          </Button>
        </div>
      </div>
    </div>
  );
}

import { Captions, Ear, LoaderCircle, LogOut, MessageCircle, Pause, Play, Users, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { useDialogFocus } from '../../core/ui/useDialogFocus';
import type { DashboardData } from '../data/dashboardTypes';
import { agentLiveOf, elapsedSeconds } from '../data/metrics';
import { supervisorApi, type AgentAction } from '../data/supervisorApi';
import { AgentStatePill } from '../widgets/AgentStatePill';
import { formatWidgetDuration } from '../widgets/formats';
import { useTopmostEscape } from '../../core/ui/useTopmostEscape';
import { refusalText } from '../../core/format/serverText';

export const MONITOR_ACTIONS = [
  { action: 'listen', label: 'Ouvir', tooltip: 'Ouvir a ligação do agente, sem ser ouvido', Icon: Ear },
  {
    action: 'whisper',
    label: 'Sussurrar',
    tooltip: 'Falar só com o agente; o cliente não ouve',
    Icon: MessageCircle,
  },
  { action: 'barge', label: 'Intervir', tooltip: 'Entrar na ligação: os três se falam', Icon: Users },
] as const;

export const AGENT_ACTION_ERROR = 'Não foi possível concluir a ação';
export const MONITOR_CLOSE_MS = 1_200;

/** The text a failed action shows: the server's own message when it gave one. */
export function actionErrorText(source: unknown, fallback: string): string {
  return refusalText(source, 'agent_action') || fallback;
}

export interface AgentActionsDialogProps {
  agentNumber: string;
  data: DashboardData;
  onClose: () => void;
  onTranscript?: (agentNumber: string) => void;
}

export function AgentActionsDialog({ agentNumber, data, onClose, onTranscript }: AgentActionsDialogProps) {
  const [view, setView] = useState<'main' | 'pause' | 'logout'>('main');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [info, setInfo] = useState('');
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
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  const agent = data.agents.find((a) => String(a.agent_number) === String(agentNumber));
  if (!agent) return null;
  const live = agentLiveOf(data, agent);
  const loggedIn = live.kind !== 'logged_out';
  const elapsed = loggedIn ? elapsedSeconds(live.since, data.now) : -1;
  const monitoring = data.callMonitoring && live.kind === 'in_call';
  const queues = agent.queues.map((q) => data.queueNames[String(q)] || String(q));

  const send = async (action: AgentAction, reasonCode?: string) => {
    setBusy(true);
    setError('');
    try {
      const answer = await supervisorApi.agentAction(agent.agent_number, action, reasonCode);
      if (!alive.current) return;
      if (answer?.success) closeRef.current();
      else setError(actionErrorText(answer, AGENT_ACTION_ERROR));
    } catch (e) {
      if (alive.current) setError(actionErrorText(e, AGENT_ACTION_ERROR));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const monitor = async (action: AgentAction, label: string) => {
    setBusy(true);
    setError('');
    setInfo('');
    try {
      const answer = await supervisorApi.agentAction(agent.agent_number, action);
      if (!alive.current) return;
      if (answer?.success) {
        setInfo(`${label}: chamando o seu ramal…`);
        closeTimer.current = setTimeout(() => closeRef.current(), MONITOR_CLOSE_MS);
      } else setError(actionErrorText(answer, AGENT_ACTION_ERROR));
    } catch (e) {
      if (alive.current) setError(actionErrorText(e, AGENT_ACTION_ERROR));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const footer = loggedIn || !!error || !!onTranscript || monitoring;
  const title = `Ações do agente ${agent.name}`;
  const ext = live.ext;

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
        className="flex w-[380px] max-w-full flex-col overflow-hidden rounded-2xl border border-line bg-surface shadow-xl"
      >
        <div className="flex items-center gap-3 px-5 pb-3 pt-5">
          <Avatar name={agent.name} size={44} />
          <div className="min-w-0 flex-1">
            <div className="truncate text-[15px] font-semibold text-fg">{agent.name}</div>
            <div className="text-[12.5px] text-fg-3">
              {agent.agent_number}
              {ext ? ` · Ramal ${ext}` : ''}
            </div>
          </div>
          <IconButton size={30} title="Fechar" aria-label="Fechar" data-dialog-close onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>
        <div className="flex flex-col gap-1.5 px-5 pb-4">
          <div className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
            <AgentStatePill kind={live.kind} />
            {elapsed >= 0 && <span className="font-mono tabular-nums">{formatWidgetDuration(elapsed)}</span>}
            {live.kind === 'paused' && live.reason && <span>{live.reason}</span>}
          </div>
          {queues.length > 0 && <div className="text-[12.5px] text-fg-3">Filas: {queues.join(', ')}</div>}
        </div>
        {footer && (
          <div className="flex flex-col gap-2.5 border-t border-line bg-surface-2 px-5 py-4">
            {error && (
              <p role="alert" className="text-[12.5px] text-danger">
                {error}
              </p>
            )}
            {info && (
              <p role="status" className="text-[12.5px] text-ok">
                {info}
              </p>
            )}
            {view === 'main' && (
              <>
                {monitoring && (
                  <div className="grid grid-cols-3 gap-2">
                    {MONITOR_ACTIONS.map(({ action, label, tooltip, Icon }) => (
                      <Button
                        key={action}
                        size="sm"
                        title={tooltip}
                        disabled={busy}
                        onClick={() => void monitor(action, label)}
                      >
                        <Icon size={14} aria-hidden="true" />
                        {label}
                      </Button>
                    ))}
                  </div>
                )}
                {onTranscript && (
                  <Button
                    size="sm"
                    disabled={busy}
                    title={
                      live.kind === 'in_call'
                        ? 'Acompanhar a conversa enquanto acontece'
                        : 'Abre vazio e mostra a próxima chamada do agente'
                    }
                    onClick={() => {
                      onTranscript(agent.agent_number);
                      onClose();
                    }}
                  >
                    <Captions size={14} aria-hidden="true" />
                    {live.kind === 'in_call' ? 'Transcrição ao vivo' : 'Transcrição da próxima chamada'}
                  </Button>
                )}
                {loggedIn && data.agentActions && (
                  <div className="grid grid-cols-2 gap-2">
                    {live.kind === 'paused' ? (
                      <Button
                        size="sm"
                        variant="soft-success"
                        disabled={busy}
                        onClick={() => void send('unpause')}
                      >
                        {busy ? <LoaderCircle size={14} className="animate-spin" /> : <Play size={14} />}
                        Retomar
                      </Button>
                    ) : (
                      <Button
                        size="sm"
                        variant="soft-warn"
                        disabled={busy}
                        onClick={() =>
                          data.pauseReasons.length === 0 ? void send('pause') : setView('pause')
                        }
                      >
                        <Pause size={14} />
                        Pausar
                      </Button>
                    )}
                    <Button size="sm" variant="soft-danger" disabled={busy} onClick={() => setView('logout')}>
                      <LogOut size={14} />
                      Deslogar
                    </Button>
                  </div>
                )}
              </>
            )}
            {view === 'pause' && loggedIn && (
              <div className="flex flex-col gap-2">
                <h3 className="text-[13px] font-semibold text-fg">Motivo da pausa</h3>
                <div className="flex max-h-[240px] flex-col gap-1 overflow-y-auto">
                  {data.pauseReasons.map((reason) => (
                    <Button
                      key={reason.code}
                      size="sm"
                      disabled={busy}
                      className="justify-start"
                      onClick={() => void send('pause', reason.code)}
                    >
                      {reason.name}
                    </Button>
                  ))}
                </div>
                <Button size="sm" variant="ghost" disabled={busy} onClick={() => setView('main')}>
                  Voltar
                </Button>
              </div>
            )}
            {view === 'logout' && loggedIn && (
              <div className="flex flex-col gap-2.5">
                <p className="text-[13px] text-fg">Deslogar {agent.name} de todas as filas?</p>
                <div className="flex justify-end gap-2">
                  <Button size="sm" disabled={busy} onClick={() => setView('main')}>
                    Cancelar
                  </Button>
                  <Button size="sm" variant="danger" disabled={busy} onClick={() => void send('logout')}>
                    {busy && <LoaderCircle size={14} className="animate-spin" />}
                    Deslogar
                  </Button>
                </div>
              </div>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

import { useState } from 'react';
import { ChevronDown, Headset, LoaderCircle, LogIn, LogOut, Play } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useAgentStore } from '../../agent/session/agentStore';
import { useSessionStore } from '../../session/sessionStore';
import { formatDuration } from '../../core/format/duration';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { MenuSectionLabel } from '../../core/ui/MenuSectionLabel';
import { Popover } from '../../core/ui/Popover';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import {
  AGENT_STATUS_LABELS,
  useAgentStatusDisplay,
  type AgentStatusKind,
} from '../../agent/session/agentStatusDisplay';
import { useElapsedSeconds, useSipRegistered } from './hooks';

const TONES: Record<AgentStatusKind, string> = {
  logged_out: 'text-fg-3 border-line',
  in_call: 'text-primary-600 dark:text-primary-300 bg-selected border-primary-500',
  ringing: 'text-warn bg-warn-soft border-warn/30',
  paused: 'text-warn border-line',
  available: 'text-ok border-line',
};

const TEXT_TONES: Record<AgentStatusKind, string> = {
  logged_out: 'text-fg-3',
  in_call: 'text-primary-600 dark:text-primary-300',
  ringing: 'text-warn',
  paused: 'text-warn',
  available: 'text-ok',
};

/** The agent's queue status with the menu that pauses, resumes, enters and leaves the queues. */
export function AgentStatusControl({ compact = false }: { compact?: boolean }) {
  const isAgent = useSessionStore((s) => s.features.includes('agent'));
  const display = useAgentStatusDisplay();
  const agent = useAgentStore(
    useShallow((s) => ({
      state: s.state,
      queues: s.queues,
      chatQueues: s.chatQueues,
      chatsActive: s.chatsActive,
      chatsCapacity: s.chatsCapacity,
      pauseReasons: s.pauseReasons,
      actionLoading: s.actionLoading,
    })),
  );
  const registered = useSipRegistered();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const pausedSince = display?.kind === 'paused' ? display.since : null;
  const elapsed = useElapsedSeconds(pausedSince);

  if (!isAgent || !display) return null;

  const queues = Array.isArray(agent.queues) ? agent.queues : [];
  const chatQueues = Array.isArray(agent.chatQueues) ? agent.chatQueues : [];
  const pauseReasons = Array.isArray(agent.pauseReasons) ? agent.pauseReasons : [];
  const canEnter = registered || (queues.length === 0 && chatQueues.length > 0);
  const busy = agent.actionLoading;
  const showChats = display.kind !== 'logged_out' && agent.chatsCapacity > 0;
  const chatsText = `${agent.chatsActive}/${agent.chatsCapacity} chats`;
  const pauseTime = pausedSince ? formatDuration(elapsed) : null;
  // The label is the state and, after it, the reason: the state must always read, so the reason is what gives way.
  const reason = display.kind === 'paused' ? display.pauseReason : '';
  const icon = busy ? (
    <LoaderCircle size={16} className="shrink-0 animate-spin" aria-hidden="true" />
  ) : (
    <Headset size={16} className="shrink-0" aria-hidden="true" />
  );

  const run = (action: () => Promise<boolean>, onFailure?: () => void) => {
    setOpen(false);
    void action().then((ok) => {
      if (!ok) onFailure?.();
    });
  };
  const store = useAgentStore.getState;

  return (
    <div className="relative shrink-0">
      {compact ? (
        <button
          type="button"
          title={`Fila: ${display.label}`}
          aria-label={`Fila: ${display.label}`}
          aria-haspopup="menu"
          aria-expanded={open}
          data-agent-status={display.kind}
          onClick={() => setOpen((v) => !v)}
          className={cn(
            'inline-flex h-9 w-9 items-center justify-center rounded-full border',
            FOCUS_RING,
            TONES[display.kind],
          )}
        >
          {icon}
        </button>
      ) : (
        <button
          type="button"
          title="Estado na fila — Pausar / Retomar / Entrar / Sair"
          aria-haspopup="menu"
          aria-expanded={open}
          data-agent-status={display.kind}
          data-clip-check
          onClick={() => setOpen((v) => !v)}
          className={cn(
            // It starts at its least width and grows until the state, the chats and the time all read;
            // only the pause reason is ever cut.
            'inline-flex h-[38px] min-w-[200px] max-w-[300px] items-center gap-2 rounded-full border px-3 text-[12.5px] font-medium min-[1280px]:min-w-[230px] min-[1280px]:max-w-[340px]',
            FOCUS_RING,
            TONES[display.kind],
          )}
        >
          {icon}
          <span className="flex min-w-0 flex-1 text-left" title={display.label} data-agent-label>
            <span className="shrink-0 whitespace-nowrap" data-clip-check>
              {AGENT_STATUS_LABELS[display.kind]}
            </span>
            {reason && <span className="min-w-0 truncate whitespace-pre">{` · ${reason}`}</span>}
          </span>
          {showChats && (
            <span
              className="shrink-0 whitespace-nowrap font-mono text-[11px]"
              title="Conversas de chat abertas / capacidade"
              data-clip-check
            >
              {chatsText}
            </span>
          )}
          {pauseTime && (
            <span className="shrink-0 font-mono text-[11px] tabular-nums" data-agent-time data-clip-check>
              {pauseTime}
            </span>
          )}
          <ChevronDown size={14} className="shrink-0 opacity-70" aria-hidden="true" />
        </button>
      )}
      <Popover open={open} onClose={() => setOpen(false)} align="right" className="w-[240px]">
        <div role="menu" aria-label="Estado na fila" className="flex flex-col p-1.5">
          {compact && (
            <>
              <div className="px-3 pb-1 pt-1.5">
                <div className={cn('truncate text-[13px] font-semibold', TEXT_TONES[display.kind])}>
                  {display.label}
                </div>
                {pauseTime && <div className="font-mono text-[11px] text-fg-3">{pauseTime}</div>}
                {showChats && (
                  <div
                    className="font-mono text-[11px] text-fg-3"
                    title="Conversas de chat abertas / capacidade"
                  >
                    {chatsText}
                  </div>
                )}
              </div>
              <MenuDivider />
            </>
          )}
          {agent.state === 'logged_out' && (
            <MenuItem
              icon={<LogIn size={15} />}
              disabled={!canEnter || busy}
              onClick={() =>
                run(
                  () => store().login(),
                  () => navigate('/agent'),
                )
              }
            >
              {canEnter ? 'Entrar na fila' : 'Aguardando ramal…'}
            </MenuItem>
          )}
          {agent.state === 'available' && (
            <>
              <MenuSectionLabel>Pausar · motivo</MenuSectionLabel>
              {pauseReasons.length === 0 ? (
                <MenuItem disabled>Nenhum motivo cadastrado</MenuItem>
              ) : (
                pauseReasons.map((reason) => (
                  <MenuItem
                    key={reason.code}
                    disabled={busy}
                    onClick={() => run(() => store().pause(reason))}
                  >
                    {reason.name}
                  </MenuItem>
                ))
              )}
              <MenuDivider />
            </>
          )}
          {agent.state === 'paused' && (
            <>
              <MenuItem
                icon={<Play size={15} />}
                disabled={busy}
                onClick={() => run(() => store().unpause())}
              >
                Retomar atendimento
              </MenuItem>
              <MenuDivider />
            </>
          )}
          {agent.state !== 'logged_out' && (
            <MenuItem
              danger
              icon={<LogOut size={15} />}
              disabled={busy}
              onClick={() => run(() => store().logout())}
            >
              Sair da fila
            </MenuItem>
          )}
        </div>
      </Popover>
    </div>
  );
}

/** The agent's effective queue status with its time and the buttons that enter, pause, resume and leave. */
import { useState } from 'react';
import { ChevronDown, LogIn, LogOut, Pause, Play } from 'lucide-react';
import { useShallow } from 'zustand/react/shallow';
import { formatDuration } from '../../core/format/duration';
import { Button } from '../../core/ui/Button';
import { MenuItem } from '../../core/ui/MenuItem';
import { MenuSectionLabel } from '../../core/ui/MenuSectionLabel';
import { Popover } from '../../core/ui/Popover';
import { PresenceDot } from '../../core/ui/PresenceDot';
import { cn } from '../../core/ui/cn';
import type { PresenceState } from '../../core/ui/presence';
import { useElapsedSeconds } from '../../core/ui/useElapsedSeconds';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { useSipRegistered } from '../../phone/engine/ownPresence';
import { useAgentStatusDisplay, type AgentStatusKind } from './agentStatusDisplay';
import { isChatOnly, useAgentStore } from './agentStore';

const TITLES: Record<AgentStatusKind, string> = {
  in_call: 'Conversando',
  ringing: 'Chamando',
  paused: 'Em pausa',
  available: 'Disponível',
  logged_out: 'Deslogado',
};

const DOTS: Record<AgentStatusKind, PresenceState> = {
  in_call: 'busy',
  available: 'available',
  ringing: 'away',
  paused: 'away',
  logged_out: 'offline',
};

const TONES: Record<AgentStatusKind, { text: string; card: string }> = {
  in_call: { text: 'text-primary-600 dark:text-primary-300', card: 'bg-selected' },
  available: { text: 'text-ok', card: 'bg-ok-soft' },
  ringing: { text: 'text-warn', card: 'bg-warn-soft' },
  paused: { text: 'text-warn', card: 'bg-warn-soft' },
  logged_out: { text: 'text-fg-2', card: 'bg-surface' },
};

/** The local time of day of an ISO instant as HH:MM, or empty when missing or unparsable. */
export function formatSinceClock(iso: string | null | undefined): string {
  if (!iso) return '';
  const ms = Date.parse(iso);
  if (!Number.isFinite(ms)) return '';
  return new Date(ms).toLocaleTimeString('pt-BR', { hour: '2-digit', minute: '2-digit', hour12: false });
}

/** The line under the title while in the queue. */
export function statusLine(
  kind: AgentStatusKind,
  storeState: string,
  reason: string,
  since: string | null,
): string {
  const parts: string[] = [];
  if (kind === 'paused') parts.push(reason || 'Motivo não informado');
  if ((kind === 'in_call' || kind === 'ringing') && storeState === 'paused')
    parts.push(`pausa: ${reason || 'sem motivo'}`);
  parts.push(since ? `desde ${formatSinceClock(since)}` : 'agora');
  return parts.filter(Boolean).join(' · ');
}

export function AgentStatusPanel() {
  const agent = useAgentStore(
    useShallow((s) => ({
      state: s.state,
      pauseReason: s.pauseReason,
      pauseReasons: s.pauseReasons,
      actionLoading: s.actionLoading,
      chatOnly: isChatOnly(s),
    })),
  );
  const registered = useSipRegistered();
  const display = useAgentStatusDisplay();
  const compact = useIsCompact();
  const [menuOpen, setMenuOpen] = useState(false);
  const kind: AgentStatusKind = display?.kind ?? 'logged_out';
  const since = display?.since ?? null;
  const elapsed = useElapsedSeconds(since);
  const inQueue = agent.state === 'available' || agent.state === 'paused';
  const ready = registered || agent.chatOnly;
  const title = TITLES[kind];
  const tone = TONES[kind];
  const busy = agent.actionLoading;
  const store = useAgentStore.getState;

  return (
    <section
      aria-label="Status na fila"
      data-agent-panel={kind}
      className={cn(
        'grid items-center gap-4 rounded-xl border border-line p-4',
        compact ? 'grid-cols-1 justify-items-start' : 'grid-cols-[minmax(0,1fr)_auto_auto]',
        inQueue ? tone.card : 'bg-surface',
      )}
    >
      <div className="min-w-0">
        <div className="flex items-center gap-2">
          <PresenceDot
            state={DOTS[kind]}
            title={title}
            ring={false}
            className={cn(kind === 'paused' && 'animate-pulse')}
          />
          <h2 className={cn('text-[17px] font-semibold', inQueue ? tone.text : 'text-fg-2')} data-agent-title>
            {title}
          </h2>
        </div>
        <p className="mt-1 truncate text-[13px] text-fg-2" data-agent-line>
          {inQueue
            ? statusLine(kind, agent.state, agent.pauseReason, since)
            : ready
              ? 'Entre na fila para receber chamadas'
              : 'Aguardando o ramal conectar'}
        </p>
      </div>

      <div className="min-w-[120px]">
        {inQueue && since ? (
          <>
            <div className="text-[11px] font-medium uppercase tracking-wide text-fg-2">Tempo no status</div>
            <div
              className={cn('font-mono text-[26px] font-semibold tabular-nums', tone.text)}
              data-agent-time
            >
              {formatDuration(elapsed)}
            </div>
          </>
        ) : null}
      </div>

      <div className="flex flex-wrap items-center gap-2">
        {agent.state === 'logged_out' && (
          <Button
            variant="primary"
            icon={<LogIn size={16} />}
            loading={busy}
            disabled={!ready}
            title={ready ? 'Entrar nas filas que você atende' : 'Aguardando ramal…'}
            onClick={() => void store().login()}
          >
            Entrar na fila
          </Button>
        )}
        {agent.state === 'available' && (
          <div className="relative">
            <Button
              variant="soft-warn"
              icon={<Pause size={16} />}
              loading={busy}
              title="Pausar — escolha o motivo"
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              onClick={() => setMenuOpen((v) => !v)}
            >
              Pausar
              <ChevronDown size={14} aria-hidden="true" />
            </Button>
            <Popover
              open={menuOpen}
              onClose={() => setMenuOpen(false)}
              align={compact ? 'left' : 'right'}
              className="w-[220px] py-1"
            >
              <div role="menu" aria-label="Motivo da pausa">
                <MenuSectionLabel>Motivo da pausa</MenuSectionLabel>
                {agent.pauseReasons.length === 0 ? (
                  <p className="px-3 py-2 text-[13px] text-fg-3">Nenhum motivo cadastrado</p>
                ) : (
                  agent.pauseReasons.map((reason) => (
                    <MenuItem
                      key={reason.code}
                      role="menuitem"
                      disabled={busy}
                      onClick={() => {
                        setMenuOpen(false);
                        void store().pause(reason);
                      }}
                    >
                      {reason.name}
                    </MenuItem>
                  ))
                )}
              </div>
            </Popover>
          </div>
        )}
        {agent.state === 'paused' && (
          <Button
            variant="soft-success"
            icon={<Play size={16} />}
            loading={busy}
            title="Voltar a receber chamadas"
            onClick={() => void store().unpause()}
          >
            Retomar
          </Button>
        )}
        {inQueue && (
          <Button
            variant="ghost"
            icon={<LogOut size={16} />}
            disabled={busy}
            title="Sair das filas"
            onClick={() => void store().logout()}
          >
            Sair da fila
          </Button>
        )}
      </div>
    </section>
  );
}

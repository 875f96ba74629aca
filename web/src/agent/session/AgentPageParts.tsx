/** The agent page's tables, tab button, banner and ticking time. */
import type { ComponentType, ReactNode } from 'react';
import { X } from 'lucide-react';
import { Chip, type ChipTone } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { formatDuration } from '../../core/format/duration';
import { useElapsedSeconds } from '../../core/ui/useElapsedSeconds';
import {
  queueStatsFor,
  type AgentLiveStateMap,
  type QueueStats,
  type QueueStatsMap,
  type TeamAgent,
} from './liveState';
import type { VoiceQueue } from './agentRecords';

export const AGENT_STATE_BADGES: Record<string, { label: string; tone: ChipTone }> = {
  available: { label: 'Disponível', tone: 'ok' },
  ringing: { label: 'Chamando', tone: 'warn' },
  in_call: { label: 'Conversando', tone: 'info' },
  paused: { label: 'Em pausa', tone: 'warn' },
  logged_out: { label: 'Deslogado', tone: 'neutral' },
};

const CARD = 'flex flex-col gap-3 rounded-xl border border-line bg-surface p-4';
const TH = 'px-2 pb-1.5 font-medium text-fg-3';

export function ElapsedSince({ since }: { since?: string | null }) {
  const seconds = useElapsedSeconds(since ?? null);
  if (!since) return <span className="text-fg-3">—</span>;
  return <span className="font-mono tabular-nums">{formatDuration(seconds)}</span>;
}

export function AgentPageTab({
  active,
  live,
  onClick,
  label,
}: {
  active: boolean;
  live: boolean;
  onClick: () => void;
  label: string;
}) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={onClick}
      className={cn(
        'inline-flex h-8 items-center gap-1.5 rounded-full px-3.5 text-[13px] font-medium transition-colors',
        active ? 'bg-primary-500 text-white' : 'text-fg-2 hover:bg-hover',
      )}
    >
      {live ? <span className="h-2 w-2 rounded-full bg-ok" aria-hidden="true" data-live-dot /> : null}
      {label}
    </button>
  );
}

export function AgentPageBanner({
  tone,
  icon: Icon,
  children,
  onDismiss,
}: {
  tone: 'danger' | 'warn';
  icon: ComponentType<{ size?: number; className?: string }>;
  children: ReactNode;
  onDismiss?: () => void;
}) {
  return (
    <div
      role={tone === 'danger' ? 'alert' : 'status'}
      className={cn(
        'flex w-full items-center gap-2 rounded-lg border px-4 py-2.5 text-[13px]',
        tone === 'danger'
          ? 'border-danger/30 bg-danger-soft text-danger'
          : 'border-warn/30 bg-warn-soft text-warn',
      )}
      data-agent-banner={tone}
    >
      <Icon size={16} className="shrink-0" />
      <span className="min-w-0 flex-1">{children}</span>
      {onDismiss ? (
        <IconButton size={24} title="Fechar" aria-label="Fechar" onClick={onDismiss}>
          <X size={14} aria-hidden="true" />
        </IconButton>
      ) : null}
    </div>
  );
}

function NumberCell({ value }: { value: string | number }) {
  const muted = value === '—' || value === 0;
  return (
    <td className={cn('px-2 py-1.5 text-center font-mono tabular-nums', muted && 'text-fg-3')}>{value}</td>
  );
}

/** The figures of one queue's row, "—" everywhere before any statistics arrived. */
export function queueRowCells(stats: QueueStats | null): (string | number)[] {
  if (!stats) return ['—', '—', '—', '—', '—', '—', '—'];
  return [
    stats.total,
    stats.answered,
    stats.abandoned,
    stats.answered + stats.abandoned > 0 ? formatDuration(stats.avg_wait_sec) : '—',
    stats.answered > 0 ? formatDuration(stats.avg_service_sec) : '—',
    stats.waiting,
    stats.in_service,
  ];
}

export function QueueStatsTable({ queues, stats }: { queues: VoiceQueue[]; stats: QueueStatsMap | null }) {
  return (
    <section className={CARD} aria-label="Estatísticas por Fila">
      <h3 className="text-[14px] font-semibold text-fg">Estatísticas por Fila</h3>
      {queues.length === 0 ? (
        <EmptyState
          compact
          title="Nenhuma fila atribuída"
          text="As estatísticas aparecem aqui quando você atender filas."
        />
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-[12.5px]">
            <thead>
              <tr>
                <th className={TH}>Fila</th>
                <th className={TH}>Número</th>
                <th className={cn(TH, 'text-center')}>Total</th>
                <th className={cn(TH, 'text-center')}>Atendidas</th>
                <th className={cn(TH, 'text-center')}>Abandonos</th>
                <th className={cn(TH, 'text-center')} title="Tempo médio de espera das chamadas atendidas">
                  TME
                </th>
                <th className={cn(TH, 'text-center')} title="Tempo médio de atendimento">
                  TMA
                </th>
                <th className={cn(TH, 'text-center')}>Em Espera</th>
                <th className={cn(TH, 'text-center')}>Em Atendimento</th>
              </tr>
            </thead>
            <tbody>
              {queues.map((q) => (
                <tr key={q.queue_number} className="border-t border-line" data-queue-row={q.queue_number}>
                  <td className="px-2 py-1.5">{q.queue_name}</td>
                  <td className="px-2 py-1.5 font-mono tabular-nums">{q.queue_number}</td>
                  {queueRowCells(queueStatsFor(stats, q.queue_number)).map((v, i) => (
                    <NumberCell key={i} value={v} />
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

export function TeamTable({
  agents,
  states,
  loading,
  error,
}: {
  agents: TeamAgent[];
  states: AgentLiveStateMap;
  loading: boolean;
  error: string;
}) {
  const rows = agents.filter((a) => !a.is_me);
  return (
    <section className={CARD} aria-label="Agentes">
      <div className="flex items-baseline gap-2">
        <h3 className="text-[14px] font-semibold text-fg">Agentes</h3>
        {rows.length > 0 ? (
          <span className="text-[12.5px] text-fg-3">
            {rows.length} {rows.length === 1 ? 'agente' : 'agentes'}
          </span>
        ) : null}
      </div>
      {error ? (
        <EmptyState compact title={error} />
      ) : rows.length === 0 ? (
        <EmptyState compact title={loading ? 'Carregando agentes…' : 'Nenhum outro agente nas suas filas'} />
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-[12.5px]">
            <thead>
              <tr>
                <th className={TH}>Nome</th>
                <th className={TH}>Número</th>
                <th className={TH}>Ramal</th>
                <th className={TH}>Status</th>
                <th className={TH}>Motivo de Pausa</th>
                <th className={TH}>Tempo no Estado</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((a) => {
                const live = states[String(a.agent_number)];
                const state: string = live?.state ?? 'logged_out';
                const badge = AGENT_STATE_BADGES[state] ?? AGENT_STATE_BADGES.logged_out;
                const reason =
                  live && live.pauseReason && (state === 'paused' || state === 'in_call')
                    ? live.pauseReason
                    : '—';
                return (
                  <tr key={a.agent_number} className="border-t border-line" data-team-row={a.agent_number}>
                    <td className="px-2 py-1.5">{a.name || `Agente ${a.agent_number}`}</td>
                    <td className="px-2 py-1.5 font-mono tabular-nums">{a.agent_number}</td>
                    <td className="px-2 py-1.5 font-mono tabular-nums">
                      {live?.extensionNumber || a.extension_number || '—'}
                    </td>
                    <td className="px-2 py-1.5">
                      <Chip tone={badge.tone}>{badge.label}</Chip>
                    </td>
                    <td className="px-2 py-1.5" data-team-reason>
                      {reason}
                    </td>
                    <td className="px-2 py-1.5" data-team-elapsed>
                      {state === 'logged_out' ? (
                        <span className="text-fg-3">—</span>
                      ) : (
                        <ElapsedSince since={live?.stateSince} />
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

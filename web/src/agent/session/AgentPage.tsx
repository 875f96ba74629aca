/** The agent's desk: who and the queue status, banners, and the live assist, queues and schedule tabs. */
import { AlertCircle, Headset, WifiOff } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import { cn } from '../../core/ui/cn';
import { useMediaQuery } from '../../core/ui/useMediaQuery';
import { useSessionStore } from '../../session/sessionStore';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { hasKnowledgeBases, useKnowledgeStore } from '../knowledge/knowledgeStore';
import { LiveAssistPanel } from '../transcript/LiveAssistPanel';
import { useAgentPageTabStore } from '../transcript/agentPageTabStore';
import { useTranscriptStore } from '../transcript/transcriptStore';
import { WfmMyDay } from '../wfm/WfmMyDay';
import { useWfmTodayStore } from '../wfm/wfmTodayStore';
import { AgentIdentityCard } from './AgentIdentityCard';
import { AgentPageBanner, AgentPageTab, QueueStatsTable, TeamTable } from './AgentPageParts';
import { AgentStatusPanel } from './AgentStatusPanel';
import { AGENT_LOAD_ERROR, useAgentStore } from './agentStore';
import { useAgentTeam } from './useAgentTeam';
import { useQueueStats } from './useQueueStats';

export const AUTO_LOGOUT_BANNER =
  'Ramal SIP ficou offline — você foi removido da fila automaticamente. Quando o ramal reconectar, clique em Entrar na fila.';
export const SIP_BANNER = 'Ramal SIP não conectado. Login na fila bloqueado até o ramal reconectar.';

function QueuesAndTeam() {
  const queues = useAgentStore((s) => s.queues);
  const chatQueues = useAgentStore((s) => s.chatQueues);
  const chatsActive = useAgentStore((s) => s.chatsActive);
  const chatsCapacity = useAgentStore((s) => s.chatsCapacity);
  const stats = useQueueStats();
  const team = useAgentTeam();
  return (
    <div className="flex flex-col gap-4">
      <QueueStatsTable queues={queues} stats={stats} />
      {chatQueues.length > 0 ? (
        <section
          className="flex flex-col gap-3 rounded-xl border border-line bg-surface p-4"
          aria-label="Filas de chat"
        >
          <div className="flex items-baseline gap-2">
            <h3 className="text-[14px] font-semibold text-fg">Filas de chat</h3>
            {chatsCapacity > 0 ? (
              <span
                className="font-mono text-[12.5px] tabular-nums text-fg-3"
                title="Conversas abertas / capacidade"
              >
                {chatsActive}/{chatsCapacity} conversas abertas
              </span>
            ) : null}
          </div>
          <table className="w-full text-left text-[12.5px]">
            <thead>
              <tr>
                <th className="px-2 pb-1.5 font-medium text-fg-3">Fila</th>
                <th className="px-2 pb-1.5 font-medium text-fg-3">Prioridade</th>
                <th className="px-2 pb-1.5 font-medium text-fg-3">Conversas ao mesmo tempo</th>
              </tr>
            </thead>
            <tbody>
              {chatQueues.map((q) => (
                <tr key={q.queue_id} className="border-t border-line">
                  <td className="px-2 py-1.5">{q.queue_name}</td>
                  <td className="px-2 py-1.5 font-mono tabular-nums">{q.priority}</td>
                  <td className="px-2 py-1.5 font-mono tabular-nums">{q.capacity}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      ) : null}
      <TeamTable agents={team.agents} states={team.states} loading={team.loading} error={team.error} />
    </div>
  );
}

export function AgentPage() {
  const isAgent = useSessionStore((s) => Array.isArray(s.features) && s.features.includes('agent'));
  const state = useAgentStore((s) => s.state);
  const agent = useAgentStore((s) => s.agent);
  const error = useAgentStore((s) => s.error);
  const autoLoggedOut = useAgentStore((s) => s.autoLoggedOut);
  const liveOn = useAgentStore((s) => s.tanduRealtime);
  const hasVoiceQueue = useAgentStore((s) => s.queues.length > 0);
  const hasChatQueue = useAgentStore((s) => s.chatQueues.length > 0);
  const registered = usePhoneStore((s) => s.registered);
  const session = useTranscriptStore((s) => s.session);
  const hasBases = useKnowledgeStore(hasKnowledgeBases);
  const wfmReady = useWfmTodayStore((s) => s.status === 'ready' && s.today?.is_agent === true);
  const tab = useAgentPageTabStore((s) => s.tab);
  const setTab = useAgentPageTabStore((s) => s.setTab);
  const wide = useMediaQuery('(min-width: 1280px)');

  if (!isAgent) {
    return (
      <div className="flex h-full items-center justify-center">
        <EmptyState
          icon={Headset}
          title="Recurso de agente não habilitado"
          text="Sua conta não tem acesso ao módulo de agente. Contate o administrador."
        />
      </div>
    );
  }
  if (state === 'unknown' || state === 'loading') {
    return (
      <div className="flex h-full items-center justify-center" aria-label="Carregando">
        <span className="h-8 w-8 animate-spin rounded-full border-2 border-line border-t-primary-500" />
      </div>
    );
  }
  if (state === 'no_agent') {
    return (
      <div className="flex h-full items-center justify-center">
        <EmptyState icon={Headset} title="Nenhum agente atribuído" text="Contate o administrador" />
      </div>
    );
  }
  if (state === 'error' || !agent) {
    return (
      <div className="flex h-full items-center justify-center">
        <EmptyState
          icon={AlertCircle}
          title={error || AGENT_LOAD_ERROR}
          text="Não foi possível obter seus dados de agente."
          action={<Button onClick={() => void useAgentStore.getState().load()}>Tentar novamente</Button>}
        />
      </div>
    );
  }

  const liveAssist = liveOn || session != null || hasBases;
  const shown =
    liveAssist && tab === 'atendimento' ? 'atendimento' : wfmReady && tab === 'escala' ? 'escala' : 'painel';
  const live = !!session && !session.ended && !session.unavailable;
  const sipBanner = !registered && !autoLoggedOut && (hasVoiceQueue || !hasChatQueue);

  return (
    <div
      className={cn(
        'flex h-full flex-col gap-4 p-6',
        shown === 'atendimento' ? 'overflow-hidden' : 'overflow-auto',
      )}
      data-agent-page
    >
      <h1 className="text-[18px] font-semibold text-fg">Painel do Agente</h1>
      <div className={cn('grid gap-4', wide && 'grid-cols-[340px_minmax(0,1fr)]')}>
        <AgentIdentityCard />
        <AgentStatusPanel />
      </div>
      {error ? (
        <AgentPageBanner
          tone="danger"
          icon={AlertCircle}
          onDismiss={() => useAgentStore.getState().clearError()}
        >
          {error}
        </AgentPageBanner>
      ) : null}
      {autoLoggedOut ? (
        <AgentPageBanner tone="warn" icon={WifiOff}>
          {AUTO_LOGOUT_BANNER}
        </AgentPageBanner>
      ) : null}
      {sipBanner ? (
        <AgentPageBanner tone="warn" icon={WifiOff}>
          {SIP_BANNER}
        </AgentPageBanner>
      ) : null}
      {liveAssist || wfmReady ? (
        <div role="tablist" className="flex gap-1.5">
          {liveAssist ? (
            <AgentPageTab
              active={shown === 'atendimento'}
              live={live}
              onClick={() => setTab('atendimento')}
              label="Atendimento"
            />
          ) : null}
          <AgentPageTab
            active={shown === 'painel'}
            live={false}
            onClick={() => setTab('painel')}
            label="Filas e agentes"
          />
          {wfmReady ? (
            <AgentPageTab
              active={shown === 'escala'}
              live={false}
              onClick={() => setTab('escala')}
              label="Minha escala"
            />
          ) : null}
        </div>
      ) : null}
      {shown === 'atendimento' ? (
        <LiveAssistPanel className="min-h-0 flex-1" />
      ) : shown === 'escala' ? (
        <WfmMyDay />
      ) : (
        <QueuesAndTeam />
      )}
    </div>
  );
}

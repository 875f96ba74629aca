import { AgentIdentityCard } from './AgentIdentityCard';
import { AgentStatusPanel } from './AgentStatusPanel';
import { useAgentStore } from './agentStore';
import { LiveAssistPanel } from '../transcript/LiveAssistPanel';
import { useTranscriptStore } from '../transcript/transcriptStore';
import { hasKnowledgeBases, useKnowledgeStore } from '../knowledge/knowledgeStore';

/** The agent's desk: who, the queue status and the last error of the queue session. */
export function AgentPage() {
  const error = useAgentStore((s) => s.error);
  const liveOn = useAgentStore((s) => s.tanduRealtime);
  const held = useTranscriptStore((s) => s.session != null);
  const hasBases = useKnowledgeStore(hasKnowledgeBases);
  return (
    <div className="flex h-full flex-col gap-4 overflow-auto p-6">
      {error && (
        <div
          role="alert"
          className="rounded-lg border border-danger/30 bg-danger-soft px-4 py-3 text-[13px] text-danger"
        >
          {error}
        </div>
      )}
      <div className="grid gap-4 md:grid-cols-[minmax(240px,320px)_minmax(0,1fr)]">
        <AgentIdentityCard />
        <AgentStatusPanel />
      </div>
      {liveOn || held || hasBases ? <LiveAssistPanel className="min-h-[560px] flex-1" /> : null}
    </div>
  );
}

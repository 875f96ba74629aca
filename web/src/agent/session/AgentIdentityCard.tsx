import { Avatar } from '../../core/ui/Avatar';
import { cn } from '../../core/ui/cn';
import { useOwnPresence } from '../../phone/engine/ownPresence';
import { useAgentStore } from './agentStore';

/** Who the agent is: avatar with the own phone's presence, the name and the agent number. */
export function AgentIdentityCard({ className }: { className?: string }) {
  const agent = useAgentStore((s) => s.agent);
  const presence = useOwnPresence();
  if (!agent) return null;
  return (
    <section
      aria-label="Agente"
      className={cn(
        'flex min-w-0 items-center gap-3 rounded-xl border border-line bg-surface p-4',
        className,
      )}
    >
      <Avatar name={agent.name} size={56} me presence={presence} />
      <div className="min-w-0">
        <div className="truncate text-[16px] font-semibold text-fg" title={agent.name}>
          {agent.name}
        </div>
        <div className="text-[13px] text-fg-3">Número {agent.agent_number}</div>
      </div>
    </section>
  );
}

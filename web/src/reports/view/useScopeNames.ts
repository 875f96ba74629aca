/**
 * The names the page shows for the numbers and ids in a report (queues, agents, chat queues, bot flows),
 * from the supervisor's scope; each map is made again only when its part of the scope changes.
 */
import { useMemo } from 'react';
import type { SupervisorScopeView } from '../../supervisor/data/supervisorScopeStore';
import { nameMap } from './pageModel';

export function useScopeNames(scope: SupervisorScopeView) {
  const queueNames = useMemo(
    () =>
      nameMap(
        scope.queues,
        (q) => q.queue_number,
        (q) => q.queue_name || q.queue_number,
      ),
    [scope.queues],
  );
  const agentNames = useMemo(
    () =>
      nameMap(
        scope.agents,
        (a) => a.agent_number,
        (a) => a.name || a.agent_number,
      ),
    [scope.agents],
  );
  const chatQueueNames = useMemo(
    () =>
      nameMap(
        scope.chatQueues,
        (q) => String(q.queue_id),
        (q) => q.queue_name || `Fila ${q.queue_id}`,
      ),
    [scope.chatQueues],
  );
  const botNames = useMemo(
    () =>
      nameMap(
        scope.bots,
        (b) => String(b.flow_id),
        (b) => b.flow_name || `Bot ${b.flow_id}`,
      ),
    [scope.bots],
  );
  return { queueNames, agentNames, chatQueueNames, botNames };
}

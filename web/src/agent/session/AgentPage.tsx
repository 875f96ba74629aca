import { PendingPage } from '../../core/ui/PendingPage';

/** Stand-in until the agent workspace's page lands. */
export function AgentPage() {
  return <PendingPage title="Atendimento" />;
}

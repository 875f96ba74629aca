import { PendingPage } from '../shell/layout/PendingPage';

/** Stand-in until the agent workspace's page lands. */
export function AgentPage() {
  return <PendingPage title="Atendimento" />;
}

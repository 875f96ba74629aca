import { PendingPage } from '../core/ui/PendingPage';

export type ChatScope = 'internal' | 'external';

/** Stand-in until the messaging subsystem's page lands. */
export function ChatPage({ scope }: { scope: ChatScope }) {
  return <PendingPage title={scope === 'internal' ? 'Chat' : 'Social'} />;
}

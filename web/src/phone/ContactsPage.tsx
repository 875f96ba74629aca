import { PendingPage } from '../shell/layout/PendingPage';

/** Stand-in until the phone subsystem's directory page lands. */
export function ContactsPage() {
  return <PendingPage title="Contatos" />;
}

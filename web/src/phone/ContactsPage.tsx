import { PendingPage } from '../core/ui/PendingPage';

/** Stand-in until the phone subsystem's directory page lands. */
export function ContactsPage() {
  return <PendingPage title="Contatos" />;
}

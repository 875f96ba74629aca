import { PendingPage } from '../layout/PendingPage';

/** Placeholder until the settings page lands. */
export function SettingsPage() {
  return <PendingPage title="Configurações" />;
}

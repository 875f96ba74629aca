import { PendingPage } from '../core/ui/PendingPage';
import type { SupervisorScopeView } from '../supervisor/data/supervisorScopeStore';

/** Stand-in until the reports subsystem's page lands. */
export function ReportsPage(_props: { scope: SupervisorScopeView }) {
  return <PendingPage title="Relatórios Históricos" />;
}

import { PendingPage } from '../shell/layout/PendingPage';
import type { SupervisorScopeView } from '../supervisor/supervisorScopeStore';

/** Stand-in until the dashboards subsystem's page lands. */
export function DashboardsPage(_props: { scope: SupervisorScopeView }) {
  return <PendingPage title="Dashboard" />;
}

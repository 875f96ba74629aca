import { PendingPage } from '../core/ui/PendingPage';
import type { SupervisorScopeView } from './data/supervisorScopeStore';

/** Stand-in until the dashboards subsystem's page lands. */
export function DashboardsPage(_props: { scope: SupervisorScopeView }) {
  return <PendingPage title="Dashboard" />;
}

import { CircleAlert, Eye } from 'lucide-react';
import { Navigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { ReportsPage } from '../../reports/ReportsPage';
import { DashboardsPage } from '../../supervisor/DashboardsPage';
import {
  useSupervisorScopeStore,
  type SupervisorScopeState,
  type SupervisorScopeView,
} from '../../supervisor/data/supervisorScopeStore';
import { EmptyState } from '../../core/ui/EmptyState';
import { PageSpinner } from './PageSpinner';

export type SupervisorView = 'dashboard' | 'history';

export const SUPERVISOR_VIEW_DENIED_TEXTS: Record<SupervisorView, string> = {
  dashboard: 'Dashboard não liberado para o seu usuário',
  history: 'Relatórios Históricos não liberados para o seu usuário',
};

const selectView = (s: SupervisorScopeState): SupervisorScopeView => ({
  loading: s.loading,
  disabled: s.disabled,
  error: s.error,
  views: s.views,
  queues: s.queues,
  agents: s.agents,
  token: s.token,
  agentActions: s.agentActions,
  scheduleReports: s.scheduleReports,
  pauseReasons: s.pauseReasons,
  chatQueues: s.chatQueues,
  bots: s.bots,
  liveTranscription: s.liveTranscription,
  wfmAlerts: s.wfmAlerts,
  callMonitoring: s.callMonitoring,
  surveys: s.surveys,
  allAgents: s.allAgents,
});

/** The scope as the supervisor pages get it; a change elsewhere in the store does not re-render them. */
export function useSupervisorScopeView(): SupervisorScopeView {
  return useSupervisorScopeStore(useShallow(selectView));
}

function Empty({ icon, title }: { icon: typeof Eye; title: string }) {
  return (
    <div className="flex h-full items-center justify-center">
      <EmptyState icon={icon} title={title} />
    </div>
  );
}

export function SupervisorPage({ view }: { view?: SupervisorView }) {
  const scope = useSupervisorScopeView();
  if (scope.loading) return <PageSpinner />;
  if (scope.disabled) return <Empty icon={Eye} title="Supervisor não liberado para o seu usuário" />;
  if (scope.error && scope.views.length === 0) return <Empty icon={CircleAlert} title={scope.error} />;
  if (!view) {
    const first = scope.views.find((v) => v === 'dashboard' || v === 'history');
    return first ? (
      <Navigate to={`/supervisor/${first}`} replace />
    ) : (
      <Empty icon={Eye} title="Nenhuma tela do Supervisor liberada" />
    );
  }
  if (!scope.views.includes(view)) return <Empty icon={Eye} title={SUPERVISOR_VIEW_DENIED_TEXTS[view]} />;
  return view === 'dashboard' ? <DashboardsPage scope={scope} /> : <ReportsPage scope={scope} />;
}

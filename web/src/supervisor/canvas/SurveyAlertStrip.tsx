import { TriangleAlert, X } from 'lucide-react';
import { useState } from 'react';
import { IconButton } from '../../core/ui/IconButton';
import type { DashboardData } from '../data/dashboardTypes';
import { describeSurveyAlert, useSupervisorAlertsStore, type SurveyAlert } from '../data/surveyAlerts';
import { SurveyRunDrawer } from '../drawers/SurveyRunDrawer';
import { formatAlertClock } from './pageModel';

/** The low-score survey alerts of the session, newest first, each opening its survey run. */
export function SurveyAlertStrip({
  data,
}: {
  data: Pick<DashboardData, 'queues' | 'chatQueues' | 'agents' | 'surveysEnabled'>;
}) {
  const alerts = useSupervisorAlertsStore((s) => s.alerts);
  const dismiss = useSupervisorAlertsStore((s) => s.dismiss);
  const [open, setOpen] = useState<SurveyAlert | null>(null);
  if (!data.surveysEnabled) return null;
  return (
    <>
      {alerts.length > 0 && (
        <div
          role="status"
          aria-live="polite"
          className="flex shrink-0 flex-col gap-1"
          data-testid="survey-alert-strip"
        >
          {alerts.map((alert) => {
            const { queue, agent, channel } = describeSurveyAlert(alert, data);
            const text = [queue, agent, channel].join(' · ');
            return (
              <div
                key={alert.runId}
                className="flex h-9 items-center gap-2.5 rounded-lg border border-warn/40 bg-warn-soft px-3 text-[12.5px] text-fg"
              >
                <TriangleAlert size={15} className="shrink-0 text-warn" aria-hidden="true" />
                <strong className="shrink-0 font-semibold">Nota baixa na pesquisa</strong>
                <span className="min-w-0 flex-1 truncate text-fg-2" title={text}>
                  {text}
                </span>
                <span className="shrink-0 tabular-nums text-fg-3">{formatAlertClock(alert.at)}</span>
                <button
                  type="button"
                  onClick={() => setOpen(alert)}
                  className="shrink-0 font-medium text-primary-600 hover:underline dark:text-primary-300"
                >
                  Ver a resposta
                </button>
                <IconButton
                  size={24}
                  title="Tirar desta faixa (continua no Dashboard e nos relatórios)"
                  aria-label="Tirar desta faixa (continua no Dashboard e nos relatórios)"
                  onClick={() => dismiss(alert.runId)}
                >
                  <X size={14} />
                </IconButton>
              </div>
            );
          })}
        </div>
      )}
      {open && <SurveyRunDrawer runId={open.runId} row={{}} onClose={() => setOpen(null)} />}
    </>
  );
}

/**
 * Low-score survey alerts: the short list the dashboards page shows, their texts and the toast raised while
 * the user looks elsewhere. The list belongs to whoever is signed in: it is emptied at sign-out, so the next
 * user of this computer never sees the previous supervisor's alerts.
 */
import { create } from 'zustand';
import { pluginCall } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';
import { useSessionStore } from '../../session/sessionStore';
import { isAppWindowActive, showToastWindow } from '../../phone/toast/toastWindows';
import { CHANNEL_LABELS } from './labels';
import type { ScopeAgent, ScopeChatQueue, ScopeQueue } from './supervisorScopeStore';
import { isRecord } from '../../core/guard/shape';

export interface SurveyAlert {
  runId: number;
  channel: string;
  queueNumber: string;
  chatQueueId: number;
  agentNumber: string;
  at: number;
}

export const SURVEY_ALERTS_MAX = 5;

const textOrEmpty = (value: unknown) => (typeof value === 'string' ? value : '');

export function parseSurveyAlert(payload: unknown, at: number = Date.now()): SurveyAlert | null {
  const data = isRecord(payload) ? payload : {};
  const runId = typeof data.run_id === 'number' ? data.run_id : Number(data.run_id);
  if (!Number.isInteger(runId) || runId <= 0) return null;
  const rawQueue =
    typeof data.chat_queue_id === 'number' ? data.chat_queue_id : Number(data.chat_queue_id ?? 0);
  return {
    runId,
    channel: textOrEmpty(data.channel),
    queueNumber: textOrEmpty(data.queue_number),
    chatQueueId: Number.isFinite(rawQueue) ? rawQueue : 0,
    agentNumber: textOrEmpty(data.agent_number),
    at,
  };
}

export interface SupervisorAlertsState {
  alerts: SurveyAlert[];
  push(alert: SurveyAlert): void;
  dismiss(runId: number): void;
  clear(): void;
}

export const useSupervisorAlertsStore = create<SupervisorAlertsState>()((set) => ({
  alerts: [],
  push: (alert) =>
    set((s) => ({
      alerts: [alert, ...s.alerts.filter((a) => a.runId !== alert.runId)].slice(0, SURVEY_ALERTS_MAX),
    })),
  dismiss: (runId) => set((s) => ({ alerts: s.alerts.filter((a) => a.runId !== runId) })),
  clear: () => set({ alerts: [] }),
}));

let lastToken = useSessionStore.getState().accessToken;
useSessionStore.subscribe((state) => {
  if (state.accessToken === lastToken) return;
  const signedOut = !!lastToken && !state.accessToken;
  lastToken = state.accessToken;
  if (signedOut) useSupervisorAlertsStore.getState().clear();
});

export interface SurveyAlertScope {
  queues: readonly ScopeQueue[];
  chatQueues: readonly ScopeChatQueue[];
  agents: readonly ScopeAgent[];
}

export function describeSurveyAlert(
  alert: SurveyAlert,
  scope: SurveyAlertScope,
): { queue: string; agent: string; channel: string } {
  const voice = alert.channel === 'voice';
  let queue: string;
  if (voice) {
    const name = scope.queues.find((q) => String(q.queue_number) === alert.queueNumber)?.queue_name;
    queue = name || (alert.queueNumber ? `Fila ${alert.queueNumber}` : 'Fila');
  } else {
    queue = scope.chatQueues.find((q) => q.queue_id === alert.chatQueueId)?.queue_name || 'Fila de mensagens';
  }
  let agent = 'Sem agente identificado';
  if (alert.agentNumber) {
    agent =
      scope.agents.find((a) => String(a.agent_number) === alert.agentNumber)?.name ||
      `Agente ${alert.agentNumber}`;
  }
  return { queue, agent, channel: surveyChannelLabel(alert.channel) };
}

/** The channel as the supervisor reads it: the known names, else the server's own code. */
export function surveyChannelLabel(channel: string): string {
  if (channel === 'voice') return 'Ligação';
  return Object.prototype.hasOwnProperty.call(CHANNEL_LABELS, channel) ? CHANNEL_LABELS[channel] : channel;
}

export function surveyAlertToast(
  alert: SurveyAlert,
  scope: SurveyAlertScope,
): { title: string; body: string } {
  const { queue, agent, channel } = describeSurveyAlert(alert, scope);
  return { title: 'Nota baixa na pesquisa', body: `${queue} · ${agent} (${channel})` };
}

export async function notifySurveyAlert(title: string, body: string): Promise<void> {
  if (isAppWindowActive()) return;
  try {
    const web = typeof Notification !== 'undefined' ? Notification.permission : 'default';
    // While the web view has not decided, the host's notification service answers for it.
    const permitted =
      web === 'default'
        ? (await pluginCall<boolean>('notification', 'is_permission_granted')) === true
        : web === 'granted';
    if (!permitted) await pluginCall<string>('notification', 'request_permission');
  } catch (e) {
    appLog.warn('survey_alert_notification_permission_failed', {
      message: e instanceof Error ? e.message : String(e),
    });
  }
  await showToastWindow({ title, body, type: 'survey' });
}

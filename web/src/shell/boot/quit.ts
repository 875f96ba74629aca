import { pluginCall } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';
import { logoutAgentFromQueues } from '../../agent/session/agentQueueLogout';

/** The tray's "Sair": takes the agent out of its queues (bounded), then ends the process with 0. */
export async function handleQuitRequest(): Promise<void> {
  appLog.info('app_quit_requested', { source: 'tray' });
  await logoutAgentFromQueues();
  await pluginCall('process', 'exit', { code: 0 }).catch(() => undefined);
}

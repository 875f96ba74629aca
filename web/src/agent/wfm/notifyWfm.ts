/** A schedule reminder or alert: a toast while the user looks elsewhere, and a desktop notification. */
import { pluginCall } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';
import { showToastWindow } from '../../phone/toast/toastWindows';

export async function notifyWfm(title: string, body: string): Promise<void> {
  void showToastWindow({ title, body, type: 'wfm' });
  try {
    const web = typeof Notification !== 'undefined' ? Notification.permission : 'default';
    let granted =
      web === 'default'
        ? (await pluginCall<boolean>('notification', 'is_permission_granted')) === true
        : web === 'granted';
    if (!granted) granted = (await pluginCall<string>('notification', 'request_permission')) === 'granted';
    if (granted) await pluginCall<void>('notification', 'notify', { title: `Quilmo — ${title}`, body });
  } catch (e) {
    appLog.warn('wfm_notification_failed', { message: e instanceof Error ? e.message : String(e) });
  }
}

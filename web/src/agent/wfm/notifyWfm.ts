/** A schedule reminder or alert: a toast window while the app is not in front, and a desktop notification. */
import { appLog } from '../../core/log/appLog';
import { showSystemNotification } from '../../core/host/systemNotification';
import { showToastWindow } from '../../phone/toast/toastWindows';

export function notifyWfm(title: string, body: string): Promise<void> {
  void showToastWindow({ title, body, type: 'wfm' });
  return showSystemNotification(`Quilmo — ${title}`, body).then(
    () => undefined,
    (e: unknown) =>
      appLog.warn('wfm_notification_failed', { message: e instanceof Error ? e.message : String(e) }),
  );
}

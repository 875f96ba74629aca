/**
 * System notifications for the agent workspace and the supervisor: the web view's own permission decides
 * once it is known; while it is undecided the host's notification plug-in answers. Without a permission the
 * user is asked, and nothing is shown unless the answer is "granted". Failures reach the caller.
 */
import { pluginCall } from './calls';

type WebPermission = 'default' | 'granted' | 'denied';

function webViewPermission(): WebPermission {
  return typeof Notification === 'undefined' ? 'default' : (Notification.permission as WebPermission);
}

export async function notificationPermitted(): Promise<boolean> {
  const own = webViewPermission();
  if (own !== 'default') return own === 'granted';
  return (await pluginCall<boolean>('notification', 'is_permission_granted')) === true;
}

async function requestNotificationPermission(): Promise<boolean> {
  if (typeof Notification !== 'undefined' && typeof Notification.requestPermission === 'function') {
    return (await Notification.requestPermission()) === 'granted';
  }
  return (await pluginCall<string>('notification', 'request_permission')) === 'granted';
}

/** Shows a notification; resolves to whether it was shown. */
export async function showSystemNotification(title: string, body: string): Promise<boolean> {
  if (!(await notificationPermitted()) && !(await requestNotificationPermission())) return false;
  await pluginCall<void>('notification', 'notify', { title, body });
  return true;
}

/** Desktop services the tray's log actions use: the clipboard, system notifications and the dialogs. */
import { pluginCall } from '../../core/host/index';

export function writeClipboardText(text: string, options: { label?: string } = {}): Promise<void> {
  return pluginCall<void>('clipboard', 'write_text', {
    text,
    ...(options.label ? { label: options.label } : {}),
  });
}

type Permission = 'default' | 'granted' | 'denied';
let permission: Permission = 'default';

/**
 * Shows a system notification. While the permission is undecided it asks the host whether notifications
 * are allowed and, when not, asks for the permission; without it nothing is shown and nothing is said.
 */
export async function notifyDesktop(title: string, body: string): Promise<void> {
  if (permission === 'default') {
    const allowed = await pluginCall<boolean>('notification', 'is_permission_granted');
    if (allowed === true) {
      permission = 'granted';
    } else {
      const answer = await pluginCall<string>('notification', 'request_permission');
      permission = answer === 'granted' ? 'granted' : answer === 'denied' ? 'denied' : 'default';
    }
  }
  if (permission !== 'granted') return;
  await pluginCall<void>('notification', 'notify', { title, body });
}

/** Tests: a new document with the permission undecided. */
export function resetNotificationPermissionForTests(): void {
  permission = 'default';
}

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: Array<{ name: string; extensions: string[] }>;
}

/** The chosen path, or null when the user closed the dialog. */
export async function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  const path = await pluginCall<string | null>('dialog', 'save', { ...options });
  return typeof path === 'string' && path ? path : null;
}

export interface AskOptions {
  title: string;
  kind: 'info' | 'warning' | 'error';
  okLabel: string;
  cancelLabel: string;
}

/** True for the first button, false otherwise. */
export async function askDialog(message: string, options: AskOptions): Promise<boolean> {
  return (await pluginCall<boolean>('dialog', 'ask', { message, ...options })) === true;
}

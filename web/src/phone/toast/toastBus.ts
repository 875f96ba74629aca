/**
 * What a toast window's page shares with the main window: the events its buttons send and the way to bring
 * the main window forward. Apart from the toast service so that the toast page loads no store.
 */
import { getCurrentWindow, invoke, windowByLabel, type HostWindow } from '../../core/host/index';

/** Emitted to every window by the call toast's buttons; the main window's session shell acts on them. */
export const TOAST_ANSWER_EVENT = 'toast-answer';
export const TOAST_REJECT_EVENT = 'toast-reject';

/**
 * Sent by the window that raised a toast to replace what that toast shows (newer news on the same
 * subject); the toast restarts its timer.
 */
export const TOAST_UPDATE_EVENT = 'toast-update';
/** Sent by a toast page once it listens to updates, so that one replaced before then is not missed. */
export const TOAST_READY_EVENT = 'toast-ready';

export interface ToastUpdate {
  /** The toast window the update is for. */
  label: string;
  /** The toast page's URL with the new content. */
  url: string;
}

const ignore = () => undefined;

async function raise(fallback: HostWindow): Promise<void> {
  try {
    await invoke('show_main_window');
  } catch {
    await fallback.unminimize().catch(ignore);
    await fallback.show().catch(ignore);
    await fallback.setFocus().catch(ignore);
  }
}

/** Brings the main window to the front, from the main window itself (fire and forget). */
export function focusMainWindow(): void {
  void raise(getCurrentWindow());
}

/** Brings the main window to the front from another window (a toast); never fails. */
export function bringMainWindowForward(): Promise<void> {
  return raise(windowByLabel('main'));
}

/**
 * The toast service: small always-on-top windows at the bottom right of the screen that tell the user
 * about a call or a message while the main window is not in front, and the helpers that bring the main
 * window forward instead.
 */
import { useSessionStore } from '../../session/sessionStore';
import {
  allWindows,
  createWindow,
  getCurrentWindow,
  invoke,
  primaryMonitor,
  type HostMonitor,
} from '../../core/host/index';
import { toastUrl, type ToastRequest } from './toastQuery';
import { focusMainWindow } from './toastBus';

export type { ToastRequest, ToastType } from './toastQuery';

export const TOAST_WIDTH = 340;
export const TOAST_HEIGHT = 80;
/** Gap to the right and bottom edges of the monitor. */
export const TOAST_MARGIN = 12;
/** Kept free above the bottom edge for the taskbar, on top of the margin. */
export const TOAST_TASKBAR_ALLOWANCE = 48;

/** At most one call toast exists: a newer call replaces the older one's window. */
export const CALL_TOAST_LABEL = 'toast-call';

export { TOAST_ANSWER_EVENT, TOAST_REJECT_EVENT, bringMainWindowForward, focusMainWindow } from './toastBus';

/** A new toast is shown only after its page had this long to draw, so it never flashes up empty. */
const SHOW_DELAY_MS = 200;

// Per window: the one that raises toasts (the main window) owns both.
let toastCounter = 0;
let focusWatchArmed = false;

const ignore = () => undefined;

/**
 * Where every toast goes, in logical pixels: the bottom right of the monitor's whole area, kept clear of
 * the taskbar. Every toast takes the same spot; a newer one lies over an older one still open.
 */
export function toastPosition(monitor: HostMonitor): { x: number; y: number } {
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const left = monitor.position.x / scale;
  const top = monitor.position.y / scale;
  const width = monitor.size.width / scale;
  const height = monitor.size.height / scale;
  return {
    x: left + width - TOAST_WIDTH - TOAST_MARGIN,
    y: top + height - TOAST_HEIGHT - TOAST_MARGIN - TOAST_TASKBAR_ALLOWANCE,
  };
}

/** True when this document is visible and has the keyboard focus. */
export function isAppWindowActive(): boolean {
  return document.visibilityState === 'visible' && document.hasFocus();
}

/**
 * True when the user can see the main window: this window is active, or the host finds the main window
 * on screen and uncovered. A host that cannot tell counts as not seen, so a call is never missed.
 */
export async function isMainWindowSeen(): Promise<boolean> {
  if (isAppWindowActive()) return true;
  try {
    return (await invoke<boolean>('main_window_seen')) === true;
  } catch {
    return false;
  }
}

/** Destroys the window labelled `label`, if there is one. */
export async function closeToastWindow(label: string): Promise<void> {
  try {
    const found = (await allWindows()).find((w) => w.label === label);
    await found?.destroy();
  } catch {
    // Already gone, or the host could not list its windows: nothing left to close either way.
  }
}

/** Once per window: the call toast closes as soon as this window gains the focus. */
export function armCallToastAutoClose(): void {
  if (focusWatchArmed) return;
  focusWatchArmed = true;
  const rearm = () => {
    // The next call toast tries again.
    focusWatchArmed = false;
  };
  try {
    getCurrentWindow()
      .onFocusChanged((focused) => {
        if (focused) void closeToastWindow(CALL_TOAST_LABEL);
      })
      .catch(rearm);
  } catch {
    rearm();
  }
}

/**
 * Raises a toast window for `request` unless the user can see the application anyway: a call toast only
 * when the main window is not seen, any other only while this window is not active. Never fails towards
 * the caller.
 */
export async function showToastWindow(request: ToastRequest): Promise<void> {
  const isCall = request.type === 'call';
  const wanted = () => !request.stillWanted || request.stillWanted();
  const seen = isCall ? await isMainWindowSeen() : isAppWindowActive();
  if (seen) return;
  try {
    const label = isCall ? CALL_TOAST_LABEL : `toast-${++toastCounter}`;
    await closeToastWindow(label);
    const current = getCurrentWindow();
    const monitor = (await current.currentMonitor()) ?? (await primaryMonitor());
    if (!monitor || !wanted()) return;
    const { x, y } = toastPosition(monitor);
    const url = toastUrl(request, useSessionStore.getState().theme);
    createWindow(label, {
      url,
      title: '',
      width: TOAST_WIDTH,
      height: TOAST_HEIGHT,
      x,
      y,
      resizable: false,
      decorations: false,
      alwaysOnTop: true,
      focus: true,
      skipTaskbar: true,
      visible: false,
    }).then((toast) => {
      setTimeout(() => {
        let keep = false;
        try {
          keep = wanted();
        } catch {
          // A test that cannot answer any more means the reason for the toast is gone.
        }
        void (keep ? toast.show() : toast.destroy()).catch(ignore);
      }, SHOW_DELAY_MS);
    }, ignore);
    if (isCall) armCallToastAutoClose();
  } catch (e) {
    console.error('[Toast] Error:', e);
  }
}

declare global {
  interface Window {
    __qlmToast?: unknown;
  }
}
// The host's own end-to-end run raises toasts the way the subsystems do.
if (typeof window !== 'undefined' && window.__QLM_E2E__) {
  window.__qlmToast = { showToastWindow, closeToastWindow, focusMainWindow };
}

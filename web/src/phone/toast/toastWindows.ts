/**
 * The toast service: small always-on-top windows at the bottom right of the screen that tell the user
 * about a call or a message while the main window is not in front, and the helpers that bring the main
 * window forward instead.
 */
import { useSessionStore } from '../../session/sessionStore';
import {
  allWindows,
  createWindow,
  emit,
  getCurrentWindow,
  invoke,
  listen,
  primaryMonitor,
  windowByLabel,
  type HostMonitor,
} from '../../core/host/index';
import { toastUrl, type ToastRequest } from './toastQuery';
import { focusMainWindow, TOAST_READY_EVENT, TOAST_UPDATE_EVENT, type ToastUpdate } from './toastBus';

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

/**
 * A new toast is shown once its page says it listens (its content is drawn by then), or after this long at
 * the latest, so it never flashes up empty and never waits for a page that cannot tell.
 */
const SHOW_DELAY_MS = 200;

/**
 * At most this many toasts besides the call toast are open at once: a newer one closes the oldest. Each
 * toast is a whole web view; under a burst of messages an unbounded pile of them outgrows the machine,
 * and the user reads only the newest few anyway.
 */
export const MAX_MESSAGE_TOASTS = 3;

/**
 * The host destroys a toast window whose page has not loaded this long after its creation: by then the
 * toast would have closed itself, and a page that cannot load would never run its own close timer.
 */
export const TOAST_LOAD_TIMEOUT_MS = 8000;

// Per window: the one that raises toasts (the main window) owns all of these.
let toastCounter = 0;
let focusWatchArmed = false;

interface OpenToast {
  label: string;
  key: string | undefined;
  /** The URL the window was created with, and the content it should show now. */
  createdWith: string;
  url: string;
}
/** The toasts other than the call toast that this window opened and believes open, oldest first. */
let openToasts: OpenToast[] = [];
/** Toasts other than the call toast open one after the other, so that the bound holds under a burst. */
let messageQueue: Promise<void> = Promise.resolve();
let readyWatchArmed = false;
/** By label: what shows a toast window that is waiting for its page to say it listens. */
const readyWaiters = new Map<string, () => void>();

const ignore = () => undefined;

/**
 * Where a toast goes, in logical pixels: the bottom right of the monitor's whole area, kept clear of the
 * taskbar. Every toast takes the same spot, a newer one over an older one still open, except that while a
 * call toast rings the others take the spot above it (`aboveCall`): lying over it, they would hide the
 * buttons that answer the call.
 */
export function toastPosition(monitor: HostMonitor, aboveCall = false): { x: number; y: number } {
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const left = monitor.position.x / scale;
  const top = monitor.position.y / scale;
  const width = monitor.size.width / scale;
  const height = monitor.size.height / scale;
  return {
    x: left + width - TOAST_WIDTH - TOAST_MARGIN,
    y:
      top +
      height -
      TOAST_HEIGHT -
      TOAST_MARGIN -
      TOAST_TASKBAR_ALLOWANCE -
      (aboveCall ? TOAST_HEIGHT + TOAST_MARGIN : 0),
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

function sendUpdate(toast: OpenToast): void {
  const update: ToastUpdate = { label: toast.label, url: toast.url };
  emit(TOAST_UPDATE_EVENT, update).catch(ignore);
}

/**
 * A toast page that starts listening after its content was replaced missed that update: it says when it
 * listens, and gets the content it should show.
 */
function armReadyWatch(): void {
  if (readyWatchArmed) return;
  readyWatchArmed = true;
  listen<{ label?: unknown }>(TOAST_READY_EVENT, (e) => {
    const label = e.payload?.label;
    if (typeof label === 'string') readyWaiters.get(label)?.();
    const toast = openToasts.find((t) => t.label === label);
    if (toast && toast.url !== toast.createdWith) sendUpdate(toast);
  });
}

/**
 * Drops the toasts that closed themselves (their timer, a click, the host's load deadline) from what
 * this window believes open. When the host cannot list its windows, what is believed stays.
 */
async function forgetClosedToasts(): Promise<Set<string> | null> {
  try {
    const labels = new Set((await allWindows()).map((w) => w.label));
    openToasts = openToasts.filter((t) => labels.has(t.label));
    return labels;
  } catch {
    // Kept as it was: the bound still counts them.
    return null;
  }
}

async function openMessageToast(request: ToastRequest, wanted: () => boolean): Promise<void> {
  const open = await forgetClosedToasts();
  const url = toastUrl(request, useSessionStore.getState().theme);
  const same = request.key === undefined ? undefined : openToasts.find((t) => t.key === request.key);
  if (same) {
    // One toast per subject: the newer news replaces what it shows and restarts its timer.
    same.url = url;
    openToasts = [...openToasts.filter((t) => t !== same), same];
    sendUpdate(same);
    return;
  }
  const label = `toast-${++toastCounter}`;
  await closeToastWindow(label);
  const monitor = (await getCurrentWindow().currentMonitor()) ?? (await primaryMonitor());
  if (!monitor || !wanted()) return;
  while (openToasts.length >= MAX_MESSAGE_TOASTS) {
    const oldest = openToasts.shift()!;
    await windowByLabel(oldest.label).destroy().catch(ignore);
  }
  openToasts.push({ label, key: request.key, createdWith: url, url });
  openToastWindow(label, url, toastPosition(monitor, open?.has(CALL_TOAST_LABEL) === true), wanted);
}

function openToastWindow(
  label: string,
  url: string,
  at: { x: number; y: number },
  wanted: () => boolean,
): void {
  const { x, y } = at;
  armReadyWatch();
  // The page may say it listens before the host has answered the creation.
  let pageReady = false;
  let reveal = () => {
    pageReady = true;
  };
  const waiter = () => reveal();
  readyWaiters.set(label, waiter);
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
    loadTimeout: TOAST_LOAD_TIMEOUT_MS,
  }).then(
    (toast) => {
      let done = false;
      reveal = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (readyWaiters.get(label) === waiter) readyWaiters.delete(label);
        let keep = false;
        try {
          keep = wanted();
        } catch {
          // A test that cannot answer any more means the reason for the toast is gone.
        }
        void (keep ? toast.show() : toast.destroy()).catch(ignore);
      };
      // The timer runs in the raising window, which may be hidden and have its timers slowed: the page's
      // word is the quick way.
      const timer = setTimeout(reveal, SHOW_DELAY_MS);
      if (pageReady) reveal();
    },
    () => {
      if (readyWaiters.get(label) === waiter) readyWaiters.delete(label);
    },
  );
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
  const report = (e: unknown) => console.error('[Toast] Error:', e);
  if (!isCall) {
    // The call toast neither waits behind these nor counts among them: it always gets its place.
    const next = messageQueue.then(() => openMessageToast(request, wanted)).catch(report);
    messageQueue = next;
    return next;
  }
  try {
    await closeToastWindow(CALL_TOAST_LABEL);
    const monitor = (await getCurrentWindow().currentMonitor()) ?? (await primaryMonitor());
    if (!monitor || !wanted()) return;
    openToastWindow(
      CALL_TOAST_LABEL,
      toastUrl(request, useSessionStore.getState().theme),
      toastPosition(monitor),
      wanted,
    );
    armCallToastAutoClose();
  } catch (e) {
    report(e);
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

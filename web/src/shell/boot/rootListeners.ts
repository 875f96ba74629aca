import { useEffect } from 'react';
import { handleDeepLinks } from '../deepLink/deepLink';
import { getCurrentWindow, invoke, listen } from '../../core/host/index';
import { handleQuitRequest } from './quit';

/**
 * Toast windows run the same root but leave the quit and the links to the main window: a quit there would
 * send the queue logout a second time, and a link there has no page to act on.
 */
function isMainWindow(): boolean {
  return getCurrentWindow().label === 'main';
}

export function useQuitListener(): void {
  useEffect(() => {
    if (!isMainWindow()) return;
    return listen('request-quit', () => void handleQuitRequest());
  }, []);
}

// Once per document: the host hands its queue over a single time, and a second take (a remount of the
// root) must not race the first.
let pendingLinksTaken = false;

/**
 * The listener goes first and the take second: a link that arrives while the UI starts is then either
 * still queued when the take runs or delivered to the listener, never lost and never handled twice.
 */
export function useDeepLinkIntake(): void {
  useEffect(() => {
    if (!isMainWindow()) return;
    const stop = listen<unknown>('deep-link', (event) => handleDeepLinks(event.payload));
    if (!pendingLinksTaken) {
      pendingLinksTaken = true;
      invoke<unknown>('take_pending_deep_links').then(handleDeepLinks, () => undefined);
    }
    return stop;
  }, []);
}

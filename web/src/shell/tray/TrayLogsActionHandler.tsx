import { useEffect } from 'react';
import { getCurrentWindow, listen } from '../../core/host/index';
import { runTrayLogsAction, TRAY_LOGS_EVENT } from './trayLogsActions';

/**
 * Answers the tray's logs submenu. Every window renders it, but only the main window acts: a toast window
 * open at that moment would otherwise ask the same questions and export the same file a second time.
 */
export function TrayLogsActionHandler() {
  useEffect(() => {
    if (getCurrentWindow().label !== 'main') return undefined;
    return listen<unknown>(TRAY_LOGS_EVENT, ({ payload }) => {
      void runTrayLogsAction(payload);
    });
  }, []);
  return null;
}

import { isDesktopHost, pluginCall } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';

/**
 * Puts the window into full screen or takes it out: the host's window in the desktop app, the page's
 * document in a browser. A refusal only leaves a log line; presentation mode works without it.
 */
export async function setWindowFullscreen(on: boolean): Promise<void> {
  try {
    if (isDesktopHost()) {
      await pluginCall('window', 'set_fullscreen', { value: on });
      return;
    }
    if (typeof document === 'undefined') return;
    if (on && !document.fullscreenElement && document.documentElement.requestFullscreen) {
      await document.documentElement.requestFullscreen();
    } else if (!on && document.fullscreenElement && document.exitFullscreen) {
      await document.exitFullscreen();
    }
  } catch (e) {
    appLog.warn('dashboard_fullscreen_failed', { on, message: e instanceof Error ? e.message : String(e) });
  }
}

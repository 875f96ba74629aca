/** The default browser, through the host's opener, for the hub's authorize page. */
import { invoke, pluginCall } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';

/** Opens `url` in the default browser (`withApp` empty) and answers whether that worked. */
export function openUrl(url: string, withApp = ''): Promise<void> {
  return pluginCall<void>('opener', 'open_url', withApp ? { url, with: withApp } : { url });
}

/** Tells the log when the return link cannot come back; the attempt goes on either way. */
export async function checkReturnLinkRegistered(): Promise<void> {
  try {
    const registered = await invoke<boolean>('deep_link_registered');
    if (registered === false) appLog.warn('sso_return_link_not_registered');
  } catch {
    // Not knowing changes nothing for the attempt.
  }
}

export async function openInBrowser(url: string): Promise<boolean> {
  try {
    await openUrl(url);
  } catch {
    appLog.warn('sso_browser_not_opened');
    return false;
  }
  void checkReturnLinkRegistered();
  return true;
}

import { appLog } from '../log/appLog';

/**
 * The text the user reads where the server refused something: this client's own text for the case. The
 * server's text is not shown: it may be English, a route's path or anything else the server puts there,
 * and the user cannot act on it. It goes to the log, where support reads it.
 */
export function ownText(text: string, serverText: unknown, where: string): string {
  if (typeof serverText === 'string' && serverText !== '')
    appLog.warn('server_text_not_shown', { where, message: serverText });
  return text;
}

/**
 * What a toast window shows travels in its URL: the toast is a document of its own and shares no memory
 * with the window that raised it.
 */

export type ToastType = 'call' | 'chat' | 'voicemail' | 'wfm' | 'survey';

export interface ToastRequest {
  /** First line. */
  title: string;
  /** Second line. */
  body: string;
  /** Absent means "chat". */
  type?: ToastType;
  /** The toast does not close by itself (a call toast never does). */
  persistent?: boolean;
  /** Queue name, shown on a third line. */
  queueLabel?: string;
  /**
   * The subject of the toast (one conversation, say): while a toast with the same key is open, a newer
   * one replaces its content and restarts its timer instead of opening another window.
   */
  key?: string;
  /** Asked before the window is created and again just before it is shown; absent means always wanted. */
  stillWanted?: () => boolean;
}

/** What the toast page reads back from its URL. */
export interface ToastContent {
  title: string;
  body: string;
  type: string;
  queue: string;
  theme: 'light' | 'dark';
  persistent: boolean;
}

export const TOAST_PATH = '/toast';
const DEFAULT_TITLE = 'Notificação';

/** The toast page's URL for `request`, raised while the session's theme is `theme`. */
export function toastUrl(request: ToastRequest, theme: string): string {
  const query = new URLSearchParams();
  query.set('title', request.title);
  query.set('body', request.body);
  const type = request.type ?? 'chat';
  query.set('type', type);
  query.set('theme', theme);
  if (request.persistent || type === 'call') query.set('persistent', '1');
  if (request.queueLabel) query.set('queue', request.queueLabel);
  return `${TOAST_PATH}?${query.toString()}`;
}

/** Reads the toast page's query, with the defaults for whatever is missing. */
export function parseToastQuery(query: URLSearchParams): ToastContent {
  return {
    title: query.get('title') || DEFAULT_TITLE,
    body: query.get('body') ?? '',
    type: query.get('type') || 'chat',
    queue: query.get('queue') ?? '',
    // Dark unless asked otherwise: the toast is drawn before anything else could tell.
    theme: query.get('theme') === 'light' ? 'light' : 'dark',
    persistent: query.get('persistent') === '1',
  };
}

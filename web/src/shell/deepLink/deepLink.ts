import type { PendingDial } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import type { SsoReturnLink } from '../../auth/sso/attempt';
import { useSsoAttemptStore } from '../../auth/sso/attemptStore';
import { MAX_ASSERTION_LENGTH } from '../../auth/sso/ssoSettings';
import { appLog } from '../../core/log/appLog';

export const DEEP_LINK_SCHEME = 'quilmo:';
export const DIAL_NUMBER_PATTERN = /^[0-9*#+]{1,32}$/;
export const SSO_STATE_PATTERN = /^[A-Za-z0-9_-]{8,128}$/;
export const ASSERTION_SHAPE_PATTERN = /^[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/;
export const SSO_ERROR_PATTERN = /^[a-z_]{1,32}$/;

/** How long a dial link stays good for the dialer. */
export const PENDING_DIAL_MAX_AGE_MS = 60_000;

export type DeepLinkAction =
  | { action: 'open' }
  | { action: 'dial'; number: string }
  | { action: 'sso'; state: string; assertion: string }
  | { action: 'sso'; state: string; error: string };

/**
 * The host part of the link, or for the host-less form (quilmo:dial?...) its path. Older URL parsers (the
 * embedded Chromium among them) give no host for an unknown scheme and leave "//dial" in the path, so the
 * first segment after the slashes is taken there, which is what a host-aware parser reports as the host.
 */
function actionNameOf(url: URL): string {
  if (url.host !== '') return url.host.toLowerCase();
  const path = url.pathname;
  const bare = path.replace(/^\/+/, '');
  const name = path.startsWith('//') ? bare.split('/')[0] : bare;
  return name.toLowerCase();
}

function parseSso(query: URLSearchParams): DeepLinkAction | null {
  const state = query.get('state') ?? '';
  const assertion = query.get('assertion') ?? '';
  const error = query.get('error') ?? '';
  if (!SSO_STATE_PATTERN.test(state)) return null;
  if (assertion !== '' && error === '') {
    if (assertion.length > MAX_ASSERTION_LENGTH || !ASSERTION_SHAPE_PATTERN.test(assertion)) return null;
    return { action: 'sso', state, assertion };
  }
  if (error !== '' && assertion === '') {
    return SSO_ERROR_PATTERN.test(error) ? { action: 'sso', state, error } : null;
  }
  return null;
}

export function parseDeepLink(text: unknown): DeepLinkAction | null {
  if (typeof text !== 'string') return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol.toLowerCase() !== DEEP_LINK_SCHEME) return null;
  const query = url.searchParams;
  switch (actionNameOf(url)) {
    case 'open':
      return { action: 'open' };
    case 'call':
    case 'dial': {
      const number = (query.get('number') ?? '').trim();
      return DIAL_NUMBER_PATTERN.test(number) ? { action: 'dial', number } : null;
    }
    case 'sso':
      return parseSso(query);
    default:
      return null;
  }
}

export function takeRecentPendingDial(pending: PendingDial | null | undefined, now: number = Date.now()) {
  if (!pending) return null;
  return now - pending.at <= PENDING_DIAL_MAX_AGE_MS ? pending.number : null;
}

/** Parses and dispatches one link. Only the action's kind is logged: numbers, states and assertions never. */
export function handleDeepLink(text: unknown): void {
  const action = parseDeepLink(text);
  if (!action) {
    appLog.warn('deep_link_ignored');
    return;
  }
  appLog.info('deep_link', { action: action.action });
  switch (action.action) {
    case 'dial':
      useSessionStore.getState().setPendingDial(action.number);
      return;
    case 'sso': {
      if (useSessionStore.getState().isAuthenticated()) return;
      const link: SsoReturnLink =
        'assertion' in action
          ? { state: action.state, assertion: action.assertion }
          : { state: action.state, error: action.error };
      if (!useSsoAttemptStore.getState().deliver(link)) appLog.info('sso_return_ignored');
      return;
    }
    case 'open':
      // The host has already brought the main window forward.
      return;
  }
}

/** One batch from the host, in its order, each link handled completely before the next. */
export function handleDeepLinks(list: unknown): void {
  if (!Array.isArray(list)) return;
  for (const text of list) handleDeepLink(text);
}

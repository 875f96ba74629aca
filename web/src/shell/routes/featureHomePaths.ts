/** The first page of each feature, for the landing page of a signed-in user. */
export const FEATURE_HOME_PATHS: Readonly<Record<string, string>> = {
  softphone: '/',
  call_history: '/recents',
  voicemail: '/voicemail',
  chat: '/chat',
  contacts: '/contacts',
  agent: '/agent',
  supervisor: '/supervisor',
  settings: '/settings',
};

const PHONE_FEATURES = ['softphone', 'call_history', 'voicemail'];

/**
 * Where "/" sends a user: null keeps the home page (a phone user, or nobody has anything to open);
 * otherwise the page of the first feature in the server's order that has a page of its own.
 */
export function homeRedirectTarget(features: readonly string[]): string | null {
  if (features.some((f) => PHONE_FEATURES.includes(f))) return null;
  for (const feature of features) {
    const path = Object.prototype.hasOwnProperty.call(FEATURE_HOME_PATHS, feature)
      ? FEATURE_HOME_PATHS[feature]
      : undefined;
    if (path && path !== '/') return path;
  }
  return null;
}

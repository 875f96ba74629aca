const MAX_SERVER_TEXT = 300;
const IPV4_FORM = /^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$/;
const HOST_CHARACTERS = /^[a-z0-9.-]+$/;

/** A DNS name as single sign-on accepts it: no address literals, no single labels. */
export function isValidServerHost(host: string): boolean {
  return (
    host.length >= 4 &&
    host.length <= 253 &&
    host.includes('.') &&
    !host.startsWith('.') &&
    !host.endsWith('.') &&
    !host.includes('..') &&
    !IPV4_FORM.test(host) &&
    HOST_CHARACTERS.test(host)
  );
}

/**
 * The strict server origin of single sign-on, "https://" and the lower-cased host, or null. The assertion's
 * audience decides where the assertion and the PKCE verifier are sent, so anything beyond a bare https host
 * (another scheme, a port, credentials, a path or query) is refused rather than cleaned up.
 */
export function normalizeSsoServer(text: string): string | null {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  if (trimmed === '' || trimmed.length > MAX_SERVER_TEXT) return null;
  if (trimmed.includes('?') || trimmed.includes('#')) return null;
  const withScheme = trimmed.includes('://') ? trimmed : `https://${trimmed}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:') return null;
  if (url.username !== '' || url.password !== '') return null;
  if (url.search !== '' || url.hash !== '') return null;
  if (url.pathname !== '' && url.pathname !== '/') return null;
  if (url.port !== '') return null;
  const host = url.hostname.toLowerCase();
  return isValidServerHost(host) ? `https://${host}` : null;
}

const WEB_SCHEME = /^https?:\/\//i;

/** Whether the text starts with its own "http://" or "https://". */
function hasWebScheme(text: string): boolean {
  return WEB_SCHEME.test(text);
}

/** The server as the page shows it: without a leading "http://" or "https://". */
export function withoutWebScheme(text: string): string {
  return typeof text === 'string' ? text.replace(WEB_SCHEME, '') : '';
}

/**
 * The loose form of the password sign-in: "https://" unless the text names its own web scheme, no trailing
 * slashes. A bare "http" at the start is no scheme: "httpbin.example.com" is a host, and treating it as an
 * address with a scheme would make it relative and send the password to the page's own origin.
 */
export function normalizeServerUrl(text: string): string {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  const withScheme = hasWebScheme(trimmed) ? trimmed : `https://${trimmed}`;
  return withScheme.replace(/\/+$/, '');
}

const SCHEME_PREFIX = /^([a-z][a-z0-9+.-]*):(?!\d)/i;

/**
 * Whether a server address, typed or stored, must not be used: it names a scheme other than http and https
 * ("file:///etc/passwd" would become the host "file"), or it carries user information
 * ("https://pbx.example.com@evil.example" sends the e-mail and password to evil.example). A "host:port"
 * text names no scheme.
 */
export function serverAddressRefused(text: string): boolean {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  const scheme = SCHEME_PREFIX.exec(trimmed);
  if (scheme && !/^https?$/i.test(scheme[1])) return true;
  let url: URL;
  try {
    url = new URL(normalizeServerUrl(trimmed));
  } catch {
    // Not an address at all: the request fails before it goes out, as for any malformed text.
    return false;
  }
  return url.username !== '' || url.password !== '';
}

/**
 * Log lines end up in files that users send to support, so secrets are removed before a line leaves the
 * page: values under secret-looking keys, links of our scheme, sign-on parameters and token-shaped texts.
 */

export const REDACTION_PATTERNS: ReadonlyArray<{ pattern: RegExp; replacement: string }> = [
  // The whole link goes: its query may carry the sign-on state and assertion.
  { pattern: /quilmo:\/\/[^\s"'<>]*/gi, replacement: 'quilmo://***' },
  {
    pattern: /([?&])(state|challenge|assertion|code_verifier|code)=[^&\s"'<>]+/gi,
    replacement: '$1$2=***',
  },
  // Three dot-joined base64url runs: the shape of a JSON Web Token. A match can only begin where a run
  // begins, and the look-behind says so: without it every position of a long run without dots is retried
  // from scratch, which is quadratic and freezes the window on a large logged body.
  {
    pattern: /(?<![A-Za-z0-9_-])[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,}/g,
    replacement: '***TOKEN***',
  },
  { pattern: /sso-[0-9a-f]{32,}/gi, replacement: 'sso-***' },
];

export const SENSITIVE_KEYS: ReadonlySet<string> = new Set([
  'password',
  'current_password',
  'new_password',
  'access_token',
  'refresh_token',
  'token',
  'temp_token',
  'two_factor_token',
  'sippassword',
  'sipencryptedpassword',
  'sip_password',
  'authorization',
  'cookie',
  'set-cookie',
  'client_secret',
  'mfa_secret',
  'sip_secret',
  'verification_code',
  'two_factor_code',
  'mfa_code',
  'otp',
  'assertion',
  'code_verifier',
  'verifier',
]);

/** A substring test on purpose: `sipExtension` or `authMode` are masked too. */
export const SENSITIVE_KEY_PATTERN =
  /secret|password|passwd|token|auth|cookie|api[_-]?key|private[_-]?key|sip/i;

export const REDACTED_MARK = '***REDACTED***';
export const MAX_LOG_STRING_CHARS = 10000;
const MAX_DEPTH = 8;

export function redactText(text: string): string {
  let out = text;
  for (const { pattern, replacement } of REDACTION_PATTERNS) out = out.replace(pattern, replacement);
  return out;
}

export function isSensitiveKey(key: string): boolean {
  return SENSITIVE_KEYS.has(key.toLowerCase()) || SENSITIVE_KEY_PATTERN.test(key);
}

/** A redacted, bounded copy of `value`; never loops on a record that refers to itself. */
export function sanitizeLogValue(value: unknown, depth = 0): unknown {
  if (depth > MAX_DEPTH) return '[max depth]';
  if (value === null || value === undefined) return value;
  if (typeof value === 'string') {
    const redacted = redactText(value);
    if (redacted.length <= MAX_LOG_STRING_CHARS) return redacted;
    return `${redacted.slice(0, MAX_LOG_STRING_CHARS)}...[truncated ${redacted.length - MAX_LOG_STRING_CHARS} chars]`;
  }
  if (typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((element) => sanitizeLogValue(element, depth + 1));
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value)) {
    out[key] = isSensitiveKey(key)
      ? REDACTED_MARK
      : sanitizeLogValue((value as Record<string, unknown>)[key], depth + 1);
  }
  return out;
}

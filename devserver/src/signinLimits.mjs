// Limits of the sign-in steps, as a real server would apply them: a cap on resent codes per challenge
// (with an optional pause between sends) and a lock-out after repeated wrong passwords.
import { HttpError } from './http.mjs';

export const MAX_RESENDS = 3;
export const MAX_LOGIN_FAILURES = 5;
export const LOGIN_FAILURE_WINDOW_MS = 10 * 60_000;

function tooMany() {
  return new HttpError(429, 'RATE_LIMITED', 'Too many requests');
}

/** Throws 429 when this challenge may not send another code now; otherwise counts the send. */
export function admitResend(state, challenge, now = Date.now()) {
  const resends = challenge.resends ?? 0;
  if (resends >= MAX_RESENDS) throw tooMany();
  const cooldown = state.config.twoFactorResendCooldownMs ?? 0;
  const lastSent = challenge.lastSentAt ?? 0;
  if (cooldown > 0 && now - lastSent < cooldown) throw tooMany();
  challenge.resends = resends + 1;
  challenge.lastSentAt = now;
}

function recentFailures(user, now) {
  user.loginFailures = (user.loginFailures ?? []).filter((at) => now - at < LOGIN_FAILURE_WINDOW_MS);
  return user.loginFailures;
}

/** Throws 429 while the account is held back after too many wrong passwords. */
export function admitLogin(user, now = Date.now()) {
  if (user && recentFailures(user, now).length >= MAX_LOGIN_FAILURES) throw tooMany();
}

export function noteLoginFailure(user, now = Date.now()) {
  if (user) recentFailures(user, now).push(now);
}

export function clearLoginFailures(user) {
  if (user) user.loginFailures = [];
}

// In-memory state of the stand-in server: users, sessions and tokens, seeded data, faults.
import { randomBytes } from 'node:crypto';
import { randomDigits, randomToken, signJwt, verifyJwt } from './crypto.mjs';
import { disposeMessaging, seedMessaging } from './messagingSeed.mjs';
import {
  DEMO_PASSWORD,
  OTHER_TENANT,
  TENANT,
  USERS,
  seedCallHistory,
  seedContacts,
  seedPresence,
  seedVoicemail,
} from './seed.mjs';

const TENANTS = { [TENANT.id]: TENANT, [OTHER_TENANT.id]: OTHER_TENANT };

export class DevState {
  constructor(options = {}) {
    this.options = options;
    // A fresh signing key per process: tokens never outlive the server that issued them.
    this.secret = randomBytes(32);
    this.log = options.log ?? (() => {});
    this.resetListeners = [];
    this.reset();
  }

  reset() {
    const now = Date.now();
    this.config = {
      accessTtlMs: this.options.accessTtlMs ?? 15 * 60_000,
      refreshTtlMs: this.options.refreshTtlMs ?? 7 * 24 * 3_600_000,
      twoFactorTtlMs: this.options.twoFactorTtlMs ?? 5 * 60_000,
      twoFactorResendCooldownMs: 0,
      clockSkewMs: 0,
    };
    this.users = USERS.map((u) => ({ ...u, password: DEMO_PASSWORD, failedCodes: 0 }));
    this.sessions = new Map(); // id -> session
    this.challenges = new Map(); // two-factor token -> challenge
    this.tempTokens = new Map(); // context-selection token -> { userId, expiresAt }
    this.resetTokens = new Map(); // password reset token -> { userId, expiresAt }
    this.contacts = seedContacts();
    this.presence = seedPresence();
    this.callHistory = seedCallHistory(now);
    this.historyMeta = {}; // extension -> { missedSeenAt, clearedBefore }
    this.voicemail = seedVoicemail(now);
    disposeMessaging(this.messaging);
    this.messaging = seedMessaging(now, this.contacts);
    this.faults = [];
    this.requests = [];
    for (const listener of this.resetListeners) listener();
  }

  /** Runs `listener` after every reset, for parts of the server that keep state of their own over this one. */
  onReset(listener) {
    this.resetListeners.push(listener);
  }

  /** The hub's idea of "now": the local clock plus the configured skew. */
  serverNow() {
    return Date.now() + this.config.clockSkewMs;
  }

  tenant(id) {
    return TENANTS[id] ?? null;
  }

  userByEmail(email) {
    if (typeof email !== 'string') return null;
    const wanted = email.trim().toLowerCase();
    return this.users.find((u) => u.email === wanted) ?? null;
  }

  userById(id) {
    return this.users.find((u) => u.id === id) ?? null;
  }

  userByRef(ref) {
    return this.userByEmail(ref) ?? this.userById(ref);
  }

  // ---- sign-in steps ----

  createChallenge(user) {
    const token = randomToken(24);
    const challenge = {
      token,
      userId: user.id,
      code: randomDigits(6),
      expiresAt: Date.now() + this.config.twoFactorTtlMs,
      failures: 0,
      lastSentAt: Date.now(),
    };
    this.challenges.set(token, challenge);
    this.log(`código de verificação para ${user.email}: ${challenge.code}`);
    return challenge;
  }

  resendChallenge(challenge) {
    challenge.code = randomDigits(6);
    challenge.expiresAt = Date.now() + this.config.twoFactorTtlMs;
    challenge.failures = 0;
    const user = this.userById(challenge.userId);
    this.log(`novo código de verificação para ${user?.email}: ${challenge.code}`);
  }

  createTempToken(user) {
    const token = randomToken(24);
    this.tempTokens.set(token, { userId: user.id, expiresAt: Date.now() + 10 * 60_000 });
    return token;
  }

  /** Opens a session in one tenant and returns its first token pair. */
  openSession(user, tenantId) {
    const session = {
      id: `s-${randomToken(9)}`,
      userId: user.id,
      tenantId,
      refreshToken: null,
      refreshExpiresAt: 0,
      issued: new Set(),
      expired: new Set(),
      revoked: false,
      createdAt: new Date().toISOString(),
    };
    this.sessions.set(session.id, session);
    return { session, ...this.issuePair(session) };
  }

  issuePair(session) {
    const now = Date.now();
    const jti = randomToken(9);
    const token = signJwt(
      {
        sub: session.userId,
        sid: session.id,
        tid: session.tenantId,
        jti,
        iat: Math.floor(now / 1000),
        exp: Math.floor((now + this.config.accessTtlMs) / 1000),
      },
      this.secret,
    );
    session.issued.add(jti);
    session.refreshToken = randomToken(32);
    session.refreshExpiresAt = now + this.config.refreshTtlMs;
    return { token, refreshToken: session.refreshToken };
  }

  /** Rotates the refresh token: the one given stops working at once. */
  refresh(refreshToken) {
    if (typeof refreshToken !== 'string' || refreshToken === '') return null;
    for (const session of this.sessions.values()) {
      if (session.revoked || session.refreshToken !== refreshToken) continue;
      if (Date.now() >= session.refreshExpiresAt) return null;
      return { session, ...this.issuePair(session) };
    }
    return null;
  }

  /**
   * Checks an access token: { ok, user, session, claims } or { ok: false, reason }
   * with reason "invalid", "expired" or "revoked".
   */
  checkAccessToken(token) {
    const claims = verifyJwt(token, this.secret);
    if (!claims || typeof claims.sid !== 'string') return { ok: false, reason: 'invalid' };
    const session = this.sessions.get(claims.sid);
    const user = session ? this.userById(session.userId) : null;
    if (!session || !user) return { ok: false, reason: 'invalid' };
    if (session.revoked) return { ok: false, reason: 'revoked', session, user, claims };
    if (session.expired.has(claims.jti) || Date.now() >= claims.exp * 1000) {
      return { ok: false, reason: 'expired', session, user, claims };
    }
    return { ok: true, session, user, claims };
  }

  /** Makes every access token of the user's sessions (or of one session) expire now. */
  expireAccessTokens(user, sessionId) {
    const affected = [];
    for (const session of this.sessions.values()) {
      if (session.userId !== user.id || session.revoked) continue;
      if (sessionId && session.id !== sessionId) continue;
      for (const jti of session.issued) session.expired.add(jti);
      affected.push(session);
    }
    return affected;
  }

  revokeSession(session, reason = 'session_revoked') {
    session.revoked = true;
    session.revokedReason = reason;
    session.refreshToken = null;
  }

  sessionsOf(user) {
    return [...this.sessions.values()].filter((s) => s.userId === user.id && !s.revoked);
  }

  // ---- faults ----

  /** Registers a fault for the next call(s) of a path: { path, method, status, body, delay_ms, drop, times }. */
  addFault(ask) {
    const fault = {
      path: String(ask.path ?? ''),
      method: ask.method ? String(ask.method).toUpperCase() : null,
      status: ask.status ?? null,
      body: ask.body,
      delayMs: Number(ask.delay_ms ?? 0) || 0,
      drop: ask.drop === true,
      times: Number.isInteger(ask.times) && ask.times > 0 ? ask.times : 1,
    };
    this.faults.push(fault);
    return fault;
  }

  takeFault(method, path) {
    const index = this.faults.findIndex((f) => f.path === path && (!f.method || f.method === method));
    if (index < 0) return null;
    const fault = this.faults[index];
    fault.times -= 1;
    if (fault.times <= 0) this.faults.splice(index, 1);
    return fault;
  }
}

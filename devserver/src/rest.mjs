// The REST API under /api/v1: sign-in steps, token refresh, the profile and the portal calls.
import { randomToken, wrapSipPassword } from './crypto.mjs';
import { HttpError, ok, Router } from './http.mjs';
import { PASSWORD_POLICY } from './seed.mjs';
import { admitLogin, admitResend, clearLoginFailures, noteLoginFailure } from './signinLimits.mjs';

function requireString(body, field) {
  const value = body?.[field];
  if (typeof value !== 'string') {
    throw new HttpError(400, 'VALIDATION_ERROR', 'Validation failed', [{ field, message: `${field} is required` }]);
  }
  return value;
}

function bearer(req) {
  const header = req.headers.authorization;
  if (typeof header !== 'string' || !header.startsWith('Bearer ')) return null;
  return header.slice('Bearer '.length).trim();
}

export function authenticate(state, req) {
  const token = bearer(req);
  if (!token) throw new HttpError(401, 'UNAUTHORIZED', 'Unauthorized');
  const check = state.checkAccessToken(token);
  if (check.ok) return { ...check, token };
  if (check.reason === 'expired') throw new HttpError(401, 'TOKEN_EXPIRED', 'Token expired');
  if (check.reason === 'revoked') throw new HttpError(401, 'SESSION_REVOKED', 'Session ended');
  throw new HttpError(401, 'UNAUTHORIZED', 'Unauthorized');
}

function teamsAllowed(state, user, tenantId) {
  const tenant = state.tenant(tenantId);
  if (state.teamsDisabledFor?.(user)) return false;
  return user.features.includes('softphone') && user.quilmoApps.includes('teams') && tenant?.features?.teams === true;
}

function currentContext(state, user, tenantId) {
  const tenant = state.tenant(tenantId);
  return {
    type: 'tenant',
    tenant_id: tenantId,
    tenant_name: tenant?.name ?? '',
    features: [...user.features],
    tenant_features: { ...(tenant?.features ?? {}) },
    agent_number: user.agentNumber,
    quilmo_apps: [...user.quilmoApps],
    update_channel: user.updateChannel,
  };
}

function sessionAnswer(state, user, tenantId) {
  const { token, refreshToken } = state.openSession(user, tenantId);
  return {
    token,
    refresh_token: refreshToken,
    expires_in: Math.round(state.config.accessTtlMs / 1000),
    identity: { email: user.email, display_name: user.name },
    current_context: currentContext(state, user, tenantId),
  };
}

/** After the password (and the second factor when the account has one). */
function afterFirstFactors(state, user) {
  const contexts = user.contexts;
  if (contexts.length === 1 && contexts[0].type === 'tenant') return sessionAnswer(state, user, contexts[0].tenant_id);
  return {
    requires_context_selection: true,
    temp_token: state.createTempToken(user),
    contexts: contexts.map((c) => ({ ...c })),
  };
}

function checkAccountStatus(user) {
  if (user.status === 'locked') throw new HttpError(403, 'ACCOUNT_LOCKED', 'Account is locked');
  if (user.status === 'disabled') throw new HttpError(403, 'ACCOUNT_DISABLED', 'Account is disabled');
}

function hubUrl(options, req) {
  if (options.hubUrl) return options.hubUrl;
  return `${options.tls ? 'wss' : 'ws'}://${req.headers.host ?? `127.0.0.1:${options.port}`}/ws`;
}

function passwordProblems(password) {
  const problems = [];
  if (password.length < PASSWORD_POLICY.min_length) problems.push(`at least ${PASSWORD_POLICY.min_length} characters`);
  if (PASSWORD_POLICY.require_uppercase && !/[A-Z]/.test(password)) problems.push('an uppercase letter');
  if (PASSWORD_POLICY.require_lowercase && !/[a-z]/.test(password)) problems.push('a lowercase letter');
  if (PASSWORD_POLICY.require_number && !/[0-9]/.test(password)) problems.push('a number');
  if (PASSWORD_POLICY.require_special && !/[^A-Za-z0-9]/.test(password)) problems.push('a special character');
  return problems;
}

// A refused code. The password flow tells the cases apart by the message; a challenge opened by a single
// sign-on answers with that flow's own codes, from which the sign-in page decides whether the user may try
// the code again or must start over.
const CODE_REFUSALS = {
  invalid: { password: ['INVALID_CODE', 'Invalid verification code'], sso: ['SSO_CODE_INVALID', 'Invalid verification code'] },
  expired: { password: ['CODE_EXPIRED', 'Verification code expired'], sso: ['SSO_CODE_OVER', 'Verification code expired'] },
  attempts: { password: ['TOO_MANY_ATTEMPTS', 'Too many invalid codes'], sso: ['SSO_CODE_OVER', 'Too many invalid codes'] },
};

function codeRefusal(challenge, why) {
  const [code, message] = CODE_REFUSALS[why][challenge.sso ? 'sso' : 'password'];
  const details = challenge.sso && why !== 'invalid' ? [{ field: 'detail', message: why }] : [];
  return new HttpError(400, code, message, details);
}

export function buildRestRouter(state, hub, options) {
  const r = new Router();

  // ---- authentication ----

  r.add('POST', '/auth/login', ({ res, body }) => {
    const email = requireString(body, 'email');
    const password = requireString(body, 'password');
    if (typeof body.client_type !== 'string' || body.client_type === '') {
      throw new HttpError(400, 'VALIDATION_ERROR', 'Validation failed', [{ field: 'client_type', message: 'client_type is required' }]);
    }
    const user = state.userByEmail(email);
    admitLogin(user);
    if (!user || user.password !== password) {
      noteLoginFailure(user);
      throw new HttpError(401, 'INVALID_CREDENTIALS', 'Invalid email or password');
    }
    clearLoginFailures(user);
    checkAccountStatus(user);
    if (user.twoFactor) {
      const challenge = state.createChallenge(user);
      ok(res, { requires_2fa: true, two_factor_token: challenge.token });
      return;
    }
    ok(res, afterFirstFactors(state, user));
  });

  r.add('POST', '/auth/verify-2fa', ({ res, body }) => {
    const token = requireString(body, 'two_factor_token');
    const code = requireString(body, 'code');
    const challenge = state.challenges.get(token);
    if (!challenge) throw new HttpError(400, 'INVALID_TOKEN', 'Invalid two-factor token');
    if (Date.now() >= challenge.expiresAt) throw codeRefusal(challenge, 'expired');
    if (code !== challenge.code) {
      challenge.failures += 1;
      if (challenge.failures >= 5) {
        state.challenges.delete(token);
        throw codeRefusal(challenge, 'attempts');
      }
      throw codeRefusal(challenge, 'invalid');
    }
    state.challenges.delete(token);
    const user = state.userById(challenge.userId);
    ok(res, afterFirstFactors(state, user));
  });

  r.add('POST', '/auth/verify-2fa/resend', ({ res, body }) => {
    const token = requireString(body, 'two_factor_token');
    const challenge = state.challenges.get(token);
    if (!challenge) throw new HttpError(400, 'INVALID_TOKEN', 'Invalid two-factor token');
    admitResend(state, challenge);
    state.resendChallenge(challenge);
    ok(res, { sent: true });
  });

  r.add('POST', '/auth/select-context', ({ req, res, body }) => {
    const clientType = req.headers['x-qev-client-type'];
    if (typeof clientType !== 'string' || clientType === '') {
      throw new HttpError(400, 'VALIDATION_ERROR', 'Validation failed', [
        { field: 'client_type', message: 'X-QEV-Client-Type header is required' },
      ]);
    }
    const tempToken = requireString(body, 'temp_token');
    const entry = state.tempTokens.get(tempToken);
    if (!entry || Date.now() >= entry.expiresAt) throw new HttpError(401, 'TOKEN_EXPIRED', 'Token expired');
    const user = state.userById(entry.userId);
    const wanted = body.tenant_id;
    const context = user.contexts.find((c) => c.type === body.context_type && c.tenant_id === wanted);
    if (!context || context.type !== 'tenant') throw new HttpError(403, 'FORBIDDEN', 'Access denied');
    state.tempTokens.delete(tempToken);
    ok(res, sessionAnswer(state, user, context.tenant_id));
  });

  r.add('POST', '/auth/refresh', ({ res, body }) => {
    const next = state.refresh(body?.refresh_token);
    if (!next) throw new HttpError(401, 'INVALID_REFRESH_TOKEN', 'Invalid refresh token');
    ok(res, { token: next.token, refresh_token: next.refreshToken, expires_in: Math.round(state.config.accessTtlMs / 1000) });
  });

  r.add('POST', '/auth/logout', ({ req, res, body }) => {
    // Ends the session of the bearer token, or the one the refresh token belongs to.
    const token = bearer(req);
    const check = token ? state.checkAccessToken(token) : null;
    let session = check?.session && !check.session.revoked ? check.session : null;
    if (!session && typeof body?.refresh_token === 'string' && body.refresh_token !== '') {
      session = [...state.sessions.values()].find((s) => !s.revoked && s.refreshToken === body.refresh_token) ?? null;
    }
    if (session) {
      state.revokeSession(session, 'signed_out');
      hub.closeSessions([session], 4001, 'signed_out');
    }
    ok(res, { logged_out: session != null });
  });

  r.add('GET', '/auth/password-policy', ({ res }) => ok(res, { ...PASSWORD_POLICY }));

  options.sso?.addServerRoutes(r, { afterFirstFactors });

  r.add('POST', '/auth/forgot-password', ({ res, body }) => {
    const email = requireString(body, 'email');
    const user = state.userByEmail(email);
    if (user) {
      const token = randomToken(24);
      state.resetTokens.set(token, { userId: user.id, expiresAt: Date.now() + 60 * 60_000 });
      state.log(`link de redefinição para ${user.email}: /reset-password?token=${token}`);
    }
    // Same answer whether or not the address is known.
    ok(res, { sent: true });
  });

  r.add('POST', '/auth/verify-reset-token', ({ res, body }) => {
    const entry = state.resetTokens.get(body?.token);
    ok(res, { valid: Boolean(entry && Date.now() < entry.expiresAt) });
  });

  r.add('POST', '/auth/reset-password', ({ res, body }) => {
    const token = requireString(body, 'token');
    const password = requireString(body, 'password');
    const entry = state.resetTokens.get(token);
    if (!entry || Date.now() >= entry.expiresAt) throw new HttpError(400, 'INVALID_TOKEN', 'Invalid or expired token');
    const problems = passwordProblems(password);
    if (problems.length) {
      throw new HttpError(
        400,
        'PASSWORD_POLICY',
        `Password must contain ${problems.join(', ')}`,
        problems.map((p) => ({ field: 'password', message: `missing ${p}` })),
      );
    }
    state.resetTokens.delete(token);
    state.userById(entry.userId).password = password;
    ok(res, { reset: true });
  });

  // ---- portal ----

  r.add('GET', '/portal/me', ({ req, res }) => {
    const { user, session, token } = authenticate(state, req);
    const tenant = state.tenant(session.tenantId);
    const data = {
      user: {
        id: user.id,
        name: user.name,
        email: user.email,
        features: [...user.features],
        agent_number: user.agentNumber,
      },
      tenant: tenant ? { id: tenant.id, name: tenant.name } : null,
      coordination_ws: hubUrl(options, req),
    };
    if (user.sip) {
      data.sip = {
        extension: user.sip.extension,
        username: user.sip.username,
        // Wrapped for the very token this call came with.
        password: wrapSipPassword(user.sip.password, token),
        server: options.sipServer,
        domain: options.sipDomain,
        transport: options.sipServer.startsWith('wss:') ? 'wss' : 'ws',
      };
    }
    ok(res, data);
  });

  r.add('GET', '/portal/contacts', ({ req, res }) => {
    authenticate(state, req);
    ok(res, state.contacts.map((c) => ({ ...c })));
  });

  r.add('GET', '/portal/control/token', ({ req, res }) => {
    const { user, session } = authenticate(state, req);
    if (!teamsAllowed(state, user, session.tenantId)) throw new HttpError(403, 'TEAMS_DISABLED', 'Teams is not enabled for this user');
    ok(res, { control_token: randomToken(24), expires_in: 3600 });
  });

  options.phone?.addRoutes(r);

  return r;
}

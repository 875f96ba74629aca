// Control API for tests and the demo, under /__control. Not part of the server being stood in for.
import { HttpError, ok, Router } from './http.mjs';

function userOf(state, ref) {
  const user = state.userByRef(ref);
  if (!user) throw new HttpError(404, 'NOT_FOUND', `Unknown user ${ref}`);
  return user;
}

export function buildControlRouter(state, hub) {
  const r = new Router();

  r.add('POST', '/reset', ({ res }) => {
    hub.reset();
    state.reset();
    ok(res, { reset: true });
  });

  r.add('GET', '/state', ({ res }) => {
    ok(res, {
      config: state.config,
      hub: hub.describe(),
      sessions: [...state.sessions.values()].map((s) => ({
        id: s.id,
        user: state.userById(s.userId)?.email,
        tenant_id: s.tenantId,
        revoked: s.revoked,
        revoked_reason: s.revokedReason ?? null,
        tokens_issued: s.issued.size,
        created_at: s.createdAt,
      })),
      two_factor: [...state.challenges.values()].map((c) => ({
        token: c.token,
        user: state.userById(c.userId)?.email,
        code: c.code,
        expires_at: new Date(c.expiresAt).toISOString(),
      })),
      reset_tokens: [...state.resetTokens.entries()].map(([token, e]) => ({ token, user: state.userById(e.userId)?.email })),
      faults: state.faults,
      presence: state.presence,
    });
  });

  // The code of the user's latest second-factor challenge (it would go out by e-mail).
  r.add('GET', '/two-factor-code', ({ res, query }) => {
    const user = userOf(state, query.get('email'));
    const challenges = [...state.challenges.values()].filter((c) => c.userId === user.id);
    const last = challenges[challenges.length - 1];
    if (!last) throw new HttpError(404, 'NOT_FOUND', 'No pending challenge');
    ok(res, { code: last.code, two_factor_token: last.token });
  });

  r.add('GET', '/requests', ({ res, query }) => {
    const path = query.get('path');
    ok(res, path ? state.requests.filter((q) => q.path === path) : state.requests);
  });

  r.add('DELETE', '/requests', ({ res }) => {
    state.requests = [];
    ok(res, { cleared: true });
  });

  r.add('POST', '/config', ({ res, body }) => {
    if (body.access_ttl_s != null) state.config.accessTtlMs = Number(body.access_ttl_s) * 1000;
    if (body.refresh_ttl_s != null) state.config.refreshTtlMs = Number(body.refresh_ttl_s) * 1000;
    if (body.two_factor_ttl_s != null) state.config.twoFactorTtlMs = Number(body.two_factor_ttl_s) * 1000;
    if (body.clock_skew_ms != null) state.config.clockSkewMs = Number(body.clock_skew_ms);
    if (body.two_factor_resend_cooldown_s != null) {
      state.config.twoFactorResendCooldownMs = Number(body.two_factor_resend_cooldown_s) * 1000;
    }
    ok(res, state.config);
  });

  // Fail, drop or delay the next call(s) of one path.
  r.add('POST', '/fault', ({ res, body }) => {
    if (typeof body.path !== 'string' || !body.path.startsWith('/')) {
      throw new HttpError(400, 'VALIDATION_ERROR', 'path is required', [{ field: 'path', message: 'an absolute path such as /api/v1/portal/me' }]);
    }
    ok(res, state.addFault(body));
  });

  r.add('DELETE', '/fault', ({ res }) => {
    state.faults = [];
    ok(res, { cleared: true });
  });

  // ---- hub ----

  r.add('POST', '/emit', ({ res, body }) => {
    if (typeof body.event !== 'string' || body.event === '') {
      throw new HttpError(400, 'VALIDATION_ERROR', 'event is required', [{ field: 'event', message: 'event is required' }]);
    }
    ok(res, { delivered: hub.emit({ event: body.event, data: body.data, to: body.to, force: body.force === true, timestamp: body.timestamp }) });
  });

  // Load generation: `count` events, one message each, as fast as possible or at `rate_per_s`. Each
  // carries {seq, sent_at} (the wall clock in ms) so a client on this machine can time its dispatch.
  r.add('POST', '/emit-burst', ({ res, body }) => {
    const count = Number.isInteger(body.count) && body.count > 0 ? Math.min(body.count, 1_000_000) : 0;
    if (typeof body.event !== 'string' || body.event === '' || count === 0) {
      throw new HttpError(400, 'VALIDATION_ERROR', 'event and a positive count are required');
    }
    const rate = Number(body.rate_per_s ?? 0) || 0;
    ok(res, { started: true, count });
    hub.burst({ event: body.event, count, ratePerS: rate, to: body.to, force: body.force === true });
  });

  // Sends a text message as it is (several frames, blank lines, broken JSON ...). `fill` {mark, length,
  // char?} puts `length` copies of `char` ("x") in place of every `mark`: a frame larger than a control
  // call's body may be, as a hostile server sends one.
  r.add('POST', '/send-raw', ({ res, body }) => {
    if (typeof body.text !== 'string') throw new HttpError(400, 'VALIDATION_ERROR', 'text is required');
    let text = body.text;
    if (body.fill != null) {
      const { mark, length, char = 'x' } = body.fill;
      if (typeof mark !== 'string' || mark === '' || !Number.isInteger(length) || length < 0 || length > 64 * 1024 * 1024 || typeof char !== 'string' || char.length !== 1) {
        throw new HttpError(400, 'VALIDATION_ERROR', 'fill needs a mark, a length up to 64 MiB and one character');
      }
      text = text.split(mark).join(char.repeat(length));
    }
    let sent = 0;
    for (const conn of hub.targets(body.to)) if (hub.sendRaw(conn, text)) sent += 1;
    ok(res, { delivered: sent });
  });

  r.add('POST', '/kick', ({ res, body }) => {
    const user = userOf(state, body.email ?? body.to);
    const reason = typeof body.reason === 'string' ? body.reason : 'logged_out';
    const code = Number.isInteger(body.code) ? body.code : 4001;
    // "logged_out" means the user signed in elsewhere: this session is over for good.
    if (code === 4001 && reason === 'logged_out') for (const s of state.sessionsOf(user)) state.revokeSession(s, 'logged_out');
    ok(res, { closed: hub.kick(user, code, reason) });
  });

  r.add('POST', '/expire-token', ({ res, body }) => {
    const user = userOf(state, body.email ?? body.to);
    const sessions = state.expireAccessTokens(user, body.session_id);
    const closed = body.close_hub === false ? 0 : hub.closeSessions(sessions, 4002, 'token_expired');
    ok(res, { sessions: sessions.length, closed });
  });

  r.add('POST', '/command', ({ res, body }) => {
    if (typeof body.command !== 'string' || body.command === '') throw new HttpError(400, 'VALIDATION_ERROR', 'command is required');
    hub.commandBehaviours.set(body.command, {
      mode: body.mode === 'silent' ? 'silent' : 'answer',
      success: body.success,
      error: body.error,
      data: body.data,
      delay_ms: Number(body.delay_ms ?? 0) || 0,
      reply_id: body.reply_id === 'payload' ? 'payload' : 'frame',
    });
    ok(res, { command: body.command });
  });

  r.add('POST', '/hub/stop', ({ res }) => {
    hub.stop();
    ok(res, { running: false });
  });

  r.add('POST', '/hub/start', ({ res }) => {
    hub.start();
    ok(res, { running: true });
  });

  r.add('POST', '/hub/restart', ({ res, body }) => {
    hub.restart(Number(body.down_ms ?? 0) || 0);
    ok(res, { restarting: true });
  });

  // Holds the handshakes of new connections back (`to` a user's e-mail, or everyone), as a hub slow to
  // answer does, until `/hub/release`; `/hub/held` tells how many wait.
  r.add('POST', '/hub/hold', ({ res, body }) => {
    hub.hold(body.to);
    ok(res, { holding: [...hub.holding] });
  });
  r.add('GET', '/hub/held', ({ res }) => ok(res, { held: hub.held.length }));
  r.add('POST', '/hub/release', ({ res }) => ok(res, { released: hub.release() }));

  // Cuts connections without a close handshake, as a network failure would.
  r.add('POST', '/hub/drop', ({ res, body }) => ok(res, { dropped: hub.drop(body.to) }));

  // ---- data ----

  r.add('POST', '/presence', ({ res, body }) => {
    const extension = String(body.extension ?? '');
    const value = String(body.state ?? '');
    if (!extension || !value) throw new HttpError(400, 'VALIDATION_ERROR', 'extension and state are required');
    state.presence[extension] = value;
    ok(res, { delivered: hub.emit({ event: 'extension.status.changed', data: { extension, state: value } }) });
  });


  return r;
}

// Single sign-on in the stand-in: the hub (its provider list and an authorize page that sends the browser
// back to the desktop client with a signed assertion or an error) and the contact-centre server's side
// (its configuration and the sign-in with the assertion and the PKCE verifier).
//
// The hub signs with throwaway Ed25519 key pairs shared with the web UI's tests; a UI build that is given
// their public keys and the hub's address trusts this hub, any other build does not.
import { createHash, createPrivateKey, createPublicKey, randomUUID, sign, verify } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { HttpError, ok, Router, sendJson } from './http.mjs';

const KEYS_FILE = new URL('../../web/src/auth/sso/testdata/hubTestKeys.json', import.meta.url);
const PROVIDERS = ['microsoft', 'google'];
const ASSERTION_TTL_S = 300;
const ALG = 'EdDSA';
const TYP = 'tolm-sso+jwt';

const b64url = (buf) => Buffer.from(buf).toString('base64url');
const jsonPart = (value) => b64url(JSON.stringify(value));

function keyPair(entry) {
  const seed = Buffer.from(entry.seed, 'base64');
  const raw = Buffer.from(entry.public, 'base64');
  const privateKey = createPrivateKey({
    key: Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), seed]),
    format: 'der',
    type: 'pkcs8',
  });
  const publicKey = createPublicKey({
    key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), raw]),
    format: 'der',
    type: 'spki',
  });
  const kid = createHash('sha256').update(raw).digest().subarray(0, 8).toString('hex');
  return { kid, privateKey, publicKey };
}

function loadKeys(file) {
  const parsed = JSON.parse(readFileSync(file, 'utf8'));
  return { hub: parsed.hub, keys: parsed.keys.map(keyPair) };
}

function defaults() {
  return {
    enabled: true,
    providers: { microsoft: true, google: true },
    hubProviders: { microsoft: true, google: true },
    // The origin this server's configuration names instead of its own (a server that moved), or null.
    movedTo: null,
    // Every sign-in by single sign-on asks for the second factor, not only for the accounts that have one.
    requireCode: false,
    // What the next authorize answers without showing its page: { error } or { account }; once.
    nextAuthorize: null,
    // Which key signs: 0, 1, or "unknown" for a key id that no client knows.
    signWith: 0,
  };
}

/**
 * options: hubUrl (the hub's origin; by default the one of the key file), discoveryOrigin (the server the
 * hub finds for an account when the client names none; without it the hub answers "no_server"), keysFile.
 * The server calls itself "https://" and the host name it was asked under.
 */
export function createSso(state, options = {}) {
  const { hub: fileHub, keys } = loadKeys(options.keysFile ?? KEYS_FILE);
  const hubUrl = (options.hubUrl ?? fileHub).replace(/\/+$/, '');
  const config = defaults();
  const usedAssertions = new Set();

  const reset = () => {
    Object.assign(config, defaults());
    usedAssertions.clear();
  };
  // The control API's reset brings single sign-on back to its defaults too.
  const resetState = state.reset.bind(state);
  state.reset = () => {
    resetState();
    reset();
  };

  const ownOrigin = (req) => {
    const host = String(req.headers.host ?? '').toLowerCase().replace(/:\d+$/, '');
    return `https://${host}`;
  };

  function makeAssertion({ challenge, audience, user, provider }) {
    const signer = config.signWith === 'unknown' ? { ...keys[0], kid: '0000000000000000' } : keys[config.signWith];
    const now = Math.floor(Date.now() / 1000);
    const head = jsonPart({ alg: ALG, typ: TYP, kid: signer.kid });
    const body = jsonPart({
      iss: hubUrl,
      pur: 'login',
      cli: 'desktop',
      cnf: challenge,
      aud: audience,
      sub: user.email,
      email: user.email,
      name: user.name,
      prv: provider,
      iat: now,
      exp: now + ASSERTION_TTL_S,
      jti: randomUUID(),
    });
    const signature = sign(null, Buffer.from(`${head}.${body}`), signer.privateKey);
    return `${head}.${body}.${b64url(signature)}`;
  }

  /** Reads and checks an assertion as a server would; throws the refusal. */
  function checkAssertion(assertion, verifier, audience) {
    const refuse = (detail) =>
      new HttpError(401, 'SSO_ASSERTION', 'Assertion not accepted', [{ field: 'detail', message: detail }]);
    const parts = typeof assertion === 'string' ? assertion.split('.') : [];
    if (parts.length !== 3) throw refuse('format');
    let header;
    let payload;
    try {
      header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
      payload = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      throw refuse('format');
    }
    if (header?.alg !== ALG || header?.typ !== TYP) throw refuse('format');
    const key = keys.find((k) => k.kid === header.kid);
    if (!key || !verify(null, Buffer.from(`${parts[0]}.${parts[1]}`), key.publicKey, Buffer.from(parts[2], 'base64url'))) {
      throw refuse('signature');
    }
    if (payload.iss !== hubUrl || payload.pur !== 'login' || payload.cli !== 'desktop') throw refuse('claims');
    if (payload.aud !== audience) throw refuse('audience');
    if (typeof payload.exp !== 'number' || payload.exp * 1000 <= Date.now()) throw refuse('expired');
    const expected = typeof verifier === 'string' ? createHash('sha256').update(verifier).digest('base64url') : '';
    if (!expected || payload.cnf !== expected) throw refuse('verifier');
    if (usedAssertions.has(payload.jti)) throw refuse('replayed');
    usedAssertions.add(payload.jti);
    return payload;
  }

  // ---- the hub ----
  const hub = new Router();

  hub.add('GET', '/providers', ({ res }) => sendJson(res, 200, { providers: { ...config.hubProviders } }));

  const returnLink = (query) => `quilmo://sso?${new URLSearchParams(query).toString()}`;
  const sendBack = (res, query) => {
    const link = returnLink(query);
    res.statusCode = 302;
    res.setHeader('Location', link);
    res.setHeader('Content-Type', 'text/html; charset=utf-8');
    res.end(`<!doctype html><meta charset="utf-8"><title>Quilmo</title><p><a href="${escapeHtml(link)}">Voltar ao Quilmo</a></p>`);
  };

  /** The account's answer, or the hub's error code. */
  function answerFor(query, account) {
    const provider = query.get('provider');
    const server = query.get('server');
    const user = state.userByEmail(account);
    if (!user) return { error: 'no_address' };
    let audience;
    if (server) audience = `https://${server.toLowerCase()}`;
    else if (options.discoveryOrigin) audience = options.discoveryOrigin;
    else return { error: 'no_server' };
    return { assertion: makeAssertion({ challenge: query.get('challenge'), audience, user, provider }) };
  }

  function checkAuthorize(query) {
    const stateParam = query.get('state') ?? '';
    if (!/^[A-Za-z0-9_-]{8,128}$/.test(stateParam)) throw new HttpError(400, 'BAD_REQUEST', 'state missing');
    if (query.get('client') !== 'desktop' || !/^[A-Za-z0-9_-]{43}$/.test(query.get('challenge') ?? '')) {
      return 'server';
    }
    const provider = query.get('provider');
    if (!PROVIDERS.includes(provider) || config.hubProviders[provider] !== true) return 'provider';
    return null;
  }

  hub.add('GET', '/authorize', ({ res, query }) => {
    const problem = checkAuthorize(query);
    const state_ = query.get('state');
    if (problem) return sendBack(res, { state: state_, error: problem });
    const next = config.nextAuthorize;
    config.nextAuthorize = null;
    if (next?.error) return sendBack(res, { state: state_, error: next.error });
    if (next?.account) return sendBack(res, { state: state_, ...answerFor(query, next.account) });
    // The account chooser of the stand-in provider.
    const accounts = state.users.filter((u) => u.status === 'active');
    const link = (extra) => `/authorize/continue?${new URLSearchParams([...query, ...Object.entries(extra)])}`;
    const items = accounts
      .map((u) => `<li><a data-account="${escapeHtml(u.email)}" href="${escapeHtml(link({ account: u.email }))}">${escapeHtml(u.name)} (${escapeHtml(u.email)})</a></li>`)
      .join('');
    res.statusCode = 200;
    res.setHeader('Content-Type', 'text/html; charset=utf-8');
    res.end(
      `<!doctype html><meta charset="utf-8"><title>Escolha uma conta</title><h1>Escolha uma conta</h1><ul>${items}</ul>` +
        `<p><a data-account="" href="${escapeHtml(link({ cancel: '1' }))}">Cancelar</a></p>`,
    );
  });

  hub.add('GET', '/authorize/continue', ({ res, query }) => {
    const problem = checkAuthorize(query);
    const state_ = query.get('state');
    if (problem) return sendBack(res, { state: state_, error: problem });
    if (query.get('cancel')) return sendBack(res, { state: state_, error: 'cancelled' });
    return sendBack(res, { state: state_, ...answerFor(query, query.get('account') ?? '') });
  });

  // ---- the server's side: routes under /api/v1 ----
  function addServerRoutes(rest, { afterFirstFactors }) {
    rest.add('GET', '/auth/sso/config', ({ req, res }) => {
      if (!config.enabled) return ok(res, { enabled: false, providers: {} });
      const self = ownOrigin(req);
      const server = config.movedTo && config.movedTo !== self ? config.movedTo : self;
      ok(res, { enabled: true, hub_url: hubUrl, server, providers: { ...config.providers } });
    });

    rest.add('POST', '/auth/sso/login', ({ req, res, body }) => {
      if (!config.enabled) throw new HttpError(403, 'SSO_DISABLED', 'Single sign-on is disabled');
      if (body?.client_type !== 'desktop') {
        throw new HttpError(400, 'VALIDATION_ERROR', 'Validation failed', [{ field: 'client_type', message: 'client_type is required' }]);
      }
      const claims = checkAssertion(body?.assertion, body?.code_verifier, ownOrigin(req));
      const user = state.userByEmail(claims.email);
      if (!user || user.status !== 'active') {
        throw new HttpError(403, 'SSO_NO_USER', 'No user for this account', [{ field: 'detail', message: String(claims.email) }]);
      }
      if (user.twoFactor || config.requireCode) {
        const challenge = state.createChallenge(user);
        challenge.sso = true;
        return ok(res, { requires_2fa: true, two_factor_token: challenge.token });
      }
      ok(res, afterFirstFactors(state, user));
    });
  }

  // ---- the control API ----
  function addControlRoutes(control) {
    control.add('GET', '/sso', ({ res }) => ok(res, { ...config, hub_url: hubUrl, kids: keys.map((k) => k.kid) }));
    control.add('POST', '/sso', ({ res, body }) => {
      for (const name of Object.keys(defaults())) {
        if (body[name] !== undefined) config[name] = body[name];
      }
      ok(res, { ...config });
    });
  }

  return { hub, hubUrl, config, reset, addServerRoutes, addControlRoutes, makeAssertion };
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

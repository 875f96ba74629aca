import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { request } from 'node:http';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, call, control, startServer } from './fixtures.mjs';

const BEATRIZ = 'beatriz.lima@demo.quilmo.test';
const SERVER = 'qev.test';

let dev;
before(async () => {
  dev = await startServer({ ssoDiscoveryServer: `https://${SERVER}` });
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

/** A request as a browser would send it to this machine under the host name `host`. */
function send(method, path, { host = SERVER, body } = {}) {
  const { port } = new URL(dev.url);
  const text = body === undefined ? '' : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = request(
      { host: '127.0.0.1', port, method, path, headers: { host, 'content-type': 'application/json' } },
      (res) => {
        let data = '';
        res.on('data', (d) => (data += d));
        res.on('end', () => {
          let json = null;
          try {
            json = JSON.parse(data);
          } catch {
            json = null;
          }
          resolve({ status: res.statusCode, location: res.headers.location, text: data, body: json });
        });
      },
    );
    req.on('error', reject);
    req.end(text);
  });
}

function attempt(extra = {}) {
  const verifier = randomBytes(32).toString('base64url');
  const query = {
    provider: 'microsoft',
    client: 'desktop',
    challenge: createHash('sha256').update(verifier).digest('base64url'),
    state: randomBytes(16).toString('base64url'),
    ...extra,
  };
  return { verifier, query, path: `/authorize?${new URLSearchParams({ ...query, lang: 'pt', prompt: 'select_account' })}` };
}

/** Plays the browser: the authorize page, the chosen account's link, and the quilmo: link it ends at. */
async function browse(path, account) {
  const page = await send('GET', path, { host: 'sso.hub.test' });
  assert.equal(page.status, 200, page.text);
  const href = new RegExp(`data-account="${account}" href="([^"]+)"`).exec(page.text)?.[1];
  assert.ok(href, `no link for ${account}`);
  const back = await send('GET', href.replaceAll('&amp;', '&'), { host: 'sso.hub.test' });
  assert.equal(back.status, 302);
  const link = new URL(back.location);
  assert.equal(`${link.protocol}//${link.host}`, 'quilmo://sso');
  return link.searchParams;
}

const ssoLogin = (assertion, verifier, host = SERVER) =>
  send('POST', '/api/v1/auth/sso/login', { host, body: { assertion, code_verifier: verifier, client_type: 'desktop' } });

const claims = (assertion) => JSON.parse(Buffer.from(assertion.split('.')[1], 'base64url').toString('utf8'));

describe('single sign-on', () => {
  test('the server names itself and the hub; the hub lists its providers', async () => {
    const config = await send('GET', '/api/v1/auth/sso/config');
    assert.deepEqual(config.body.data, {
      enabled: true,
      hub_url: 'https://sso.hub.test',
      server: `https://${SERVER}`,
      providers: { microsoft: true, google: true },
    });
    await control(dev, '/sso', { hubProviders: { microsoft: true, google: false }, movedTo: 'https://sso.qev.test' });
    assert.deepEqual((await send('GET', '/providers', { host: 'sso.hub.test' })).body, {
      providers: { microsoft: true, google: false },
    });
    assert.equal((await send('GET', '/api/v1/auth/sso/config')).body.data.server, 'https://sso.qev.test');
    // Asked under its new name, the server names itself.
    assert.equal((await send('GET', '/api/v1/auth/sso/config', { host: 'sso.qev.test' })).body.data.server, 'https://sso.qev.test');
  });

  test('a named server: the return carries the state and an assertion for it, which signs in once', async () => {
    const { verifier, query, path } = attempt({ server: SERVER });
    const back = await browse(path, ANA);
    assert.equal(back.get('state'), query.state);
    const assertion = back.get('assertion');
    const payload = claims(assertion);
    assert.equal(payload.aud, `https://${SERVER}`);
    assert.equal(payload.cnf, query.challenge);
    assert.equal(payload.iss, 'https://sso.hub.test');

    const first = await ssoLogin(assertion, verifier);
    assert.equal(first.status, 200, first.text);
    assert.equal(first.body.data.identity.email, ANA);
    assert.ok(first.body.data.token);
    const again = await ssoLogin(assertion, verifier);
    assert.equal(again.body.error.code, 'SSO_ASSERTION');
    assert.deepEqual(again.body.error.details, [{ field: 'detail', message: 'replayed' }]);
  });

  test('the server refuses a wrong verifier, another audience, a tampered payload, and an unknown key', async () => {
    const { verifier, path } = attempt({ server: SERVER });
    const assertion = (await browse(path, ANA)).get('assertion');
    const [head, body, signature] = assertion.split('.');
    const forged = Buffer.from(JSON.stringify({ ...claims(assertion), email: 'carlos.pereira@demo.quilmo.test' })).toString('base64url');
    const rows = [
      [assertion, 'x'.repeat(43), SERVER, 'verifier'],
      [assertion, verifier, 'other.test', 'audience'],
      [`${head}.${forged}.${signature}`, verifier, SERVER, 'signature'],
      ['a.b', verifier, SERVER, 'format'],
    ];
    for (const [a, v, host, detail] of rows) {
      const res = await ssoLogin(a, v, host);
      assert.equal(res.body.error.code, 'SSO_ASSERTION', detail);
      assert.equal(res.body.error.details[0].message, detail);
    }
    await control(dev, '/sso', { signWith: 'unknown' });
    const unknown = attempt({ server: SERVER });
    const res = await ssoLogin((await browse(unknown.path, ANA)).get('assertion'), unknown.verifier);
    assert.equal(res.body.error.details[0].message, 'signature');
  });

  test('an account with a second factor, or a server that asks for one, gets the code step', async () => {
    const { verifier, path } = attempt();
    const assertion = (await browse(path, BEATRIZ)).get('assertion');
    assert.equal(claims(assertion).aud, `https://${SERVER}`, 'discovery finds the server of the account');
    const res = await ssoLogin(assertion, verifier);
    assert.equal(res.body.data.requires_2fa, true);
    const { code } = (await call(dev, 'GET', `/__control/two-factor-code?email=${BEATRIZ}`)).body.data ?? {};
    assert.ok(code);
    const done = await send('POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: res.body.data.two_factor_token, code } });
    assert.equal(done.body.data.identity.email, BEATRIZ);

    await control(dev, '/sso', { requireCode: true });
    const other = attempt({ server: SERVER });
    const asked = await ssoLogin((await browse(other.path, ANA)).get('assertion'), other.verifier);
    assert.equal(asked.body.data.requires_2fa, true);
  });

  test('the code step after single sign-on refuses in its own codes: a wrong code may be retried, too many or a late one may not', async () => {
    const verify = (token, code) => send('POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: token, code } });
    const refusal = (res) => [res.status, res.body.error.code, res.body.error.details.map((d) => `${d.field}:${d.message}`)];
    const challenge = async () => {
      const { verifier, path } = attempt();
      return (await ssoLogin((await browse(path, BEATRIZ)).get('assertion'), verifier)).body.data.two_factor_token;
    };

    const token = await challenge();
    assert.deepEqual(refusal(await verify(token, '000000')), [400, 'SSO_CODE_INVALID', []]);
    for (let i = 0; i < 3; i += 1) await verify(token, '000000');
    assert.deepEqual(refusal(await verify(token, '000000')), [400, 'SSO_CODE_OVER', ['detail:attempts']]);

    const retried = await challenge();
    await verify(retried, '000000');
    const { code } = (await call(dev, 'GET', `/__control/two-factor-code?email=${BEATRIZ}`)).body.data;
    assert.equal((await verify(retried, code)).body.data.identity.email, BEATRIZ, 'a wrong code leaves the challenge open');

    await control(dev, '/config', { two_factor_ttl_s: 0 });
    assert.deepEqual(refusal(await verify(await challenge(), '000000')), [400, 'SSO_CODE_OVER', ['detail:expired']]);
  });

  test('errors come back on the link; a server with single sign-on off says so', async () => {
    const cancelled = await browse(attempt().path, '');
    assert.equal(cancelled.get('error'), 'cancelled');
    assert.equal(cancelled.has('assertion'), false);

    await control(dev, '/sso', { nextAuthorize: { error: 'not_corporate' } });
    const { query, path } = attempt();
    const direct = await send('GET', path, { host: 'sso.hub.test' });
    assert.equal(direct.status, 302);
    assert.equal(new URL(direct.location).searchParams.get('error'), 'not_corporate');
    assert.equal(new URL(direct.location).searchParams.get('state'), query.state);

    await control(dev, '/sso', { enabled: false });
    assert.deepEqual((await send('GET', '/api/v1/auth/sso/config')).body.data, { enabled: false, providers: {} });
    const off = await ssoLogin('a.b.c', 'v');
    assert.equal(off.body.error.code, 'SSO_DISABLED');
  });
});

import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { ANA, call, control, openHub, signIn, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

test('a restart with new keys forgets every session: tokens, refresh tokens and hub sockets', async () => {
  const session = await signIn(dev);
  const hub = openHub(dev, session.token);
  await hub.opened;
  const restart = await control(dev, '/server/restart');
  assert.equal(restart.body.data.sessions_forgotten, 1);
  assert.equal((await hub.closed).code, 1012);

  const me = await call(dev, 'GET', '/api/v1/portal/me', { token: session.token });
  assert.equal(me.status, 401);
  const refresh = await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: session.refresh_token } });
  assert.equal(refresh.status, 401);
  assert.equal(refresh.body.error.code, 'INVALID_REFRESH_TOKEN');
  await assert.rejects(openHub(dev, session.token).opened, (e) => e.status === 401);

  // The users are still there: signing in again works, with tokens of the new key.
  const again = await signIn(dev, ANA);
  assert.equal((await call(dev, 'GET', '/api/v1/portal/me', { token: again.token })).status, 200);
});

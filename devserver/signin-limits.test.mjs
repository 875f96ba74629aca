import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { DEMO_PASSWORD } from './src/seed.mjs';
import { MAX_LOGIN_FAILURES, MAX_RESENDS } from './src/signinLimits.mjs';
import { ANA, call, control, startServer } from './fixtures.mjs';

const BEATRIZ = 'beatriz.lima@demo.quilmo.test';
let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const login = (email, password) =>
  call(dev, 'POST', '/api/v1/auth/login', { body: { email, password, client_type: 'desktop' } });
const resend = (token) => call(dev, 'POST', '/api/v1/auth/verify-2fa/resend', { body: { two_factor_token: token } });

test('wrong passwords lock the account out for a while, with the message the sign-in page knows', async () => {
  for (let i = 0; i < MAX_LOGIN_FAILURES; i++) assert.equal((await login(ANA, 'wrong')).status, 401);
  for (const password of ['wrong', DEMO_PASSWORD]) {
    const held = await login(ANA, password);
    assert.equal(held.status, 429);
    assert.deepEqual([held.body.error.code, held.body.error.message], ['RATE_LIMITED', 'Too many requests']);
  }
  // Another account is not affected, and a reset of the stand-in lifts the hold.
  assert.equal((await login('carlos.pereira@demo.quilmo.test', DEMO_PASSWORD)).status, 200);
  await control(dev, '/reset');
  assert.equal((await login(ANA, DEMO_PASSWORD)).status, 200);
});

test('a challenge sends a limited number of new codes, and may ask for a pause between them', async () => {
  const token = (await login(BEATRIZ, DEMO_PASSWORD)).body.data.two_factor_token;
  for (let i = 0; i < MAX_RESENDS; i++) assert.equal((await resend(token)).status, 200);
  const over = await resend(token);
  assert.equal(over.status, 429);
  assert.equal(over.body.error.code, 'RATE_LIMITED');

  await control(dev, '/config', { two_factor_resend_cooldown_s: 30 });
  const next = (await login(BEATRIZ, DEMO_PASSWORD)).body.data.two_factor_token;
  assert.equal((await resend(next)).status, 429, 'the first code was sent just now');
});

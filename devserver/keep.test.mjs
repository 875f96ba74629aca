import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { CARLOS, call, signIn, startServer } from './fixtures.mjs';

const dirs = [];
after(() => dirs.forEach((d) => rmSync(d, { recursive: true, force: true })));
const stateFile = () => {
  const dir = mkdtempSync(join(tmpdir(), 'qlm-keep-'));
  dirs.push(dir);
  return join(dir, 'stand-in', 'state.json');
};

const P = '/api/v1/portal/supervisor';
const def = { type: 'calls', period: { kind: 'yesterday' }, fields: ['offered'] };

describe("the demo's second run", () => {
  test('goes on from the first: the remembered session, the saved reports and dashboards are still there', async () => {
    const file = stateFile();
    const first = await startServer({ stateFile: file });
    const session = await signIn(first, CARLOS);
    const made = await call(first, 'POST', `${P}/reports`, { token: session.token, body: { name: 'Resumo', definition: def } });
    assert.equal(made.status, 201);
    const model = { version: 1, dashboards: [{ id: 'd1', name: 'Fila' }] };
    assert.equal((await call(first, 'PUT', `${P}/dashboards`, { token: session.token, body: { model } })).status, 200);
    await first.close();

    const second = await startServer({ stateFile: file });
    try {
      // The app's stored pair, as it comes back: the access token still opens, the refresh token renews.
      assert.equal((await call(second, 'GET', '/api/v1/portal/me', { token: session.token })).status, 200);
      const renewed = await call(second, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: session.refresh_token } });
      assert.equal(renewed.status, 200);
      const token = renewed.body.data.token;
      const reports = await call(second, 'GET', `${P}/reports`, { token });
      assert.deepEqual(
        reports.body.data.map((r) => [r.id, r.name]),
        [[made.body.data.id, 'Resumo']],
      );
      // The next report does not take the number of one already kept.
      const next = await call(second, 'POST', `${P}/reports`, { token, body: { name: 'Outro', definition: def } });
      assert.notEqual(next.body.data.id, made.body.data.id);
      assert.deepEqual((await call(second, 'GET', `${P}/dashboards`, { token })).body.data, { model });
    } finally {
      await second.close();
    }

    // Without the file the stand-in starts from its seed and knows neither the session nor the report.
    rmSync(file);
    const clean = await startServer({ stateFile: file });
    try {
      assert.equal((await call(clean, 'GET', '/api/v1/portal/me', { token: session.token })).status, 401);
      const fresh = await signIn(clean, CARLOS);
      assert.deepEqual((await call(clean, 'GET', `${P}/reports`, { token: fresh.token })).body.data, []);
    } finally {
      await clean.close();
    }
  });

  test('a kept file it cannot read is set aside, and the run starts from the seed', async () => {
    const file = stateFile();
    const first = await startServer({ stateFile: file });
    await first.close();
    writeFileSync(file, '{"version":1,"sessions":');
    const second = await startServer({ stateFile: file });
    try {
      const session = await signIn(second, CARLOS);
      assert.equal((await call(second, 'GET', '/api/v1/portal/me', { token: session.token })).status, 200);
    } finally {
      await second.close();
    }
    assert.ok(existsSync(`${file}.unreadable`));
    assert.deepEqual(readdirSync(join(file, '..')).sort(), ['state.json', 'state.json.unreadable']);
  });
});

import assert from 'node:assert/strict';
import { createHash, createPublicKey, verify } from 'node:crypto';
import { after, before, test } from 'node:test';
import { inflateRawSync } from 'node:zlib';
import { createDevServer } from './src/app.mjs';
import { UPDATE_PUBLIC_KEY } from './src/updates.mjs';

let dev;
before(async () => {
  dev = await createDevServer({ port: 0, quiet: true }).start();
});
after(() => dev.close());

const control = (method, body, path = '') =>
  fetch(`${dev.url}/__control/updates${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined,
  }).then((r) => r.json());
const check = (current, channel) =>
  fetch(`${dev.url}/updates/v1/desktop/linux/x86_64/${current}`, {
    headers: channel ? { 'X-Quilmo-Channel': channel } : {},
  });

/** Checks a wrapped signature against the published test key, as the host does. */
function signatureHolds(bytes, wrapped) {
  const keyLine = Buffer.from(UPDATE_PUBLIC_KEY, 'base64').toString().split('\n')[1];
  const key = Buffer.from(keyLine, 'base64');
  const sigLine = Buffer.from(wrapped, 'base64').toString().split('\n')[1];
  const sig = Buffer.from(sigLine, 'base64');
  assert.deepEqual(sig.subarray(0, 8), key.subarray(0, 8));
  const spki = Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), key.subarray(8)]);
  const publicKey = createPublicKey({ key: spki, format: 'der', type: 'spki' });
  return verify(null, createHash('sha512').update(bytes).digest(), publicKey, sig.subarray(8));
}

test('offers a newer release for its channel only, with a signed archive', async () => {
  await control('POST', {
    version: '3.44.0',
    notes: 'Novidades',
    channels: ['beta'],
    files: [{ name: 'quilmo-desktop', data: '#!/bin/sh\n', mode: 0o755 }],
  });
  assert.equal((await check('3.43.2', 'stable')).status, 204);
  assert.equal((await check('3.44.0', 'beta')).status, 204);
  const res = await check('3.43.2', 'beta');
  assert.equal(res.status, 200);
  const manifest = await res.json();
  assert.equal(manifest.version, '3.44.0');
  const entry = manifest.platforms['linux-x86_64'];
  const bytes = Buffer.from(await (await fetch(entry.url)).arrayBuffer());
  assert.ok(signatureHolds(bytes, entry.signature));
  // The archive is a real ZIP: its one entry inflates back to the file, with its Unix mode.
  const nameLength = bytes.readUInt16LE(26);
  assert.equal(bytes.subarray(30, 30 + nameLength).toString(), 'quilmo-desktop');
  const packed = bytes.subarray(30 + nameLength, 30 + nameLength + bytes.readUInt32LE(18));
  assert.equal(inflateRawSync(packed).toString(), '#!/bin/sh\n');
  const central = bytes.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]));
  assert.equal((bytes.readUInt32LE(central + 38) >>> 16) & 0o777, 0o755);

  const { data } = await control('GET', undefined, '/checks');
  assert.deepEqual(
    data.checks.map((c) => [c.current, c.channel]),
    [
      ['3.43.2', 'stable'],
      ['3.44.0', 'beta'],
      ['3.43.2', 'beta'],
    ],
  );
});

test('the tampered artifact fails the signature and the broken one ends early', async () => {
  await control('POST', { version: '3.44.0', artifact: 'tampered', files: [{ name: 'quilmo-desktop', data: 'x'.repeat(5000) }] });
  const tampered = (await (await check('3.43.2', 'stable')).json()).platforms['linux-x86_64'];
  const bytes = Buffer.from(await (await fetch(tampered.url)).arrayBuffer());
  assert.equal(signatureHolds(bytes, tampered.signature), false);

  await control('POST', { version: '3.44.0', artifact: 'broken', files: [{ name: 'quilmo-desktop', data: 'y'.repeat(50000) }] });
  const broken = (await (await check('3.43.2', 'stable')).json()).platforms['linux-x86_64'];
  const res = await fetch(broken.url);
  const expected = Number(res.headers.get('content-length'));
  await assert.rejects(res.arrayBuffer());
  assert.ok(expected > 0);

  await control('DELETE');
  assert.equal((await check('3.43.2', 'stable')).status, 204);
});

// The stand-in update server: the manifest for a running version and channel, and the release's
// artifacts, signed with the test key. Three artifacts per release: the signed archive ("good"), the
// same bytes with one of them changed after signing ("tampered"), and a download that breaks off
// halfway ("broken").
import { createHash, createPrivateKey, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { deflateRawSync, crc32 } from 'node:zlib';
import { HttpError, ok } from './http.mjs';

const TEST_KEY = JSON.parse(readFileSync(new URL('./update-test-key.json', import.meta.url), 'utf8'));
const PKCS8_ED25519_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');
const MANIFEST_PATH = /^\/updates\/v1\/desktop\/([^/]+)\/([^/]+)\/([^/]+)$/;
const ARTIFACT_PATH = /^\/updates\/artifacts\/(good|tampered|broken)\/([^/]+)$/;
const ARTIFACT_KINDS = ['good', 'tampered', 'broken'];

/** The signature of `bytes` in the updater's format, wrapped in Base64 as the manifest carries it. */
export function signUpdate(bytes, key = TEST_KEY) {
  const privateKey = createPrivateKey({
    key: Buffer.concat([PKCS8_ED25519_PREFIX, Buffer.from(key.seed, 'base64')]),
    format: 'der',
    type: 'pkcs8',
  });
  const digest = createHash('sha512').update(bytes).digest();
  const signature = sign(null, digest, privateKey);
  const line = Buffer.concat([Buffer.from(key.keyId, 'hex'), signature]).toString('base64');
  return Buffer.from(`# signed with quilmo update key ${key.keyId}\n${line}\n`).toString('base64');
}

export const UPDATE_PUBLIC_KEY = TEST_KEY.publicKeyConfig;

/** A ZIP archive of `files` ({ name, data, mode }), deflated, with Unix modes. */
export function zipArchive(files) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const f of files) {
    const name = Buffer.from(f.name, 'utf8');
    const data = Buffer.isBuffer(f.data) ? f.data : Buffer.from(f.data);
    const packed = deflateRawSync(data);
    const crc = crc32(data) >>> 0;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6); // UTF-8 names
    local.writeUInt16LE(8, 8); // deflate
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(name.length, 26);
    locals.push(local, name, packed);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE((3 << 8) | 20, 4); // made on Unix
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE((((f.mode ?? 0o644) | 0o100000) << 16) >>> 0, 38);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, name);
    offset += local.length + name.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

function newer(a, b) {
  const parts = (v) => String(v).split(/[.+-]/).slice(0, 3).map((x) => Number(x) || 0);
  const [x, y] = [parts(a), parts(b)];
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

export class UpdateServer {
  constructor() {
    this.reset();
  }

  reset() {
    this.release = null;
    this.checks = [];
    this.downloads = [];
  }

  /**
   * Offers a release. `files` ({ name, path or data, mode }) become its archive; `artifact` says which
   * of the three the manifest points at; `channels` limits the offer (all channels when absent).
   */
  publish({ version, notes = '', mandatory = false, artifact = 'good', channels = null, files, fileName }) {
    if (typeof version !== 'string' || !version) throw new HttpError(400, 'VALIDATION_ERROR', 'version is required');
    if (!ARTIFACT_KINDS.includes(artifact)) throw new HttpError(400, 'VALIDATION_ERROR', `artifact: ${ARTIFACT_KINDS}`);
    if (!Array.isArray(files) || !files.length) throw new HttpError(400, 'VALIDATION_ERROR', 'files are required');
    const bytes = zipArchive(
      files.map((f) => ({
        name: f.name,
        mode: f.mode,
        data: f.path ? readFileSync(f.path) : Buffer.from(f.data ?? '', f.encoding ?? 'utf8'),
      })),
    );
    this.release = {
      version,
      notes,
      mandatory,
      artifact,
      channels,
      fileName: fileName ?? `quilmo-desktop-${version}.zip`,
      bytes,
      signature: signUpdate(bytes),
    };
    return { version, artifact, size: bytes.length };
  }

  /** Handles /updates/...; false for any other path. */
  handle(req, res, url) {
    const manifest = MANIFEST_PATH.exec(url.pathname);
    if (manifest && req.method === 'GET') {
      const [, target, arch, current] = manifest.map(decodeURIComponent);
      const channel = req.headers['x-quilmo-channel'] ?? null;
      this.checks.push({ target, arch, current, channel, at: new Date().toISOString() });
      const r = this.release;
      const offered = r && (!r.channels || r.channels.includes(channel)) && newer(r.version, current);
      if (!offered) {
        res.statusCode = 204;
        res.end();
        return true;
      }
      const origin = `http://${req.headers.host}`;
      const body = {
        version: r.version,
        notes: r.notes,
        pub_date: new Date().toISOString(),
        mandatory: r.mandatory,
        platforms: {
          [`${target}-${arch}`]: {
            url: `${origin}/updates/artifacts/${r.artifact}/${encodeURIComponent(r.fileName)}`,
            signature: r.signature,
          },
        },
      };
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify(body));
      return true;
    }
    const artifact = ARTIFACT_PATH.exec(url.pathname);
    if (artifact && req.method === 'GET' && this.release) {
      const kind = artifact[1];
      this.downloads.push({ kind, at: new Date().toISOString() });
      let bytes = this.release.bytes;
      if (kind === 'tampered') {
        bytes = Buffer.from(bytes);
        bytes[Math.floor(bytes.length / 2)] ^= 0xff;
      }
      res.writeHead(200, { 'content-type': 'application/zip', 'content-length': bytes.length });
      if (kind === 'broken') {
        res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => setTimeout(() => req.socket.destroy(), 50));
        return true;
      }
      res.end(bytes);
      return true;
    }
    if (url.pathname.startsWith('/updates/')) {
      res.statusCode = 404;
      res.end();
      return true;
    }
    return false;
  }
}

/** Control routes: publish or withdraw a release, and see the checks and downloads it served. */
export function addUpdateControl(router, updates) {
  router.add('POST', '/updates', ({ res, body }) => ok(res, updates.publish(body)));
  router.add('DELETE', '/updates', ({ res }) => {
    updates.reset();
    ok(res, { reset: true });
  });
  router.add('GET', '/updates/checks', ({ res }) => ok(res, { checks: updates.checks, downloads: updates.downloads }));
}

// The stand-in contact-centre server over https, for the end-to-end runs of the host: the page's policy lets it
// reach other origins only over secure connections. The certificate is made for the run, so the host's web
// view is told to accept it (--ignore-certificate-errors) and the requests made from here do not check it.
import { execFileSync } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { isIP } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { launch, waitFor } from './host_e2e.mjs';

const root = join(import.meta.dirname, '..', '..');

/**
 * Starts devserver/server.mjs on `port` (0: any free one) with a certificate for `names` (addresses or host
 * names; the first is also its common name) and the server's further `args`. Answers its `url`, `request`
 * and `json` to reach it, `keyHash` (the Base64 SHA-256 of its certificate's public key, as
 * --ignore-certificate-errors-spki-list takes it), its `output`, and `stop`.
 */
export async function standInOverTls({ names = ['127.0.0.1'], port = 0, args = [] } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'qlm-stand-in-'));
  const key = join(dir, 'tls.key');
  const cert = join(dir, 'tls.crt');
  const san = names.map((n) => (isIP(n) ? `IP:${n}` : `DNS:${n}`)).join(',');
  execFileSync(
    'openssl',
    // prettier-ignore
    ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', `/CN=${names[0]}`,
      '-addext', `subjectAltName=${san}`, '-keyout', key, '-out', cert],
    { stdio: 'ignore' },
  );
  const server = launch(process.execPath, [
    join(root, 'devserver', 'server.mjs'),
    ...['--port', String(port), '--tls-cert', cert, '--tls-key', key],
    ...args,
  ]);
  let url;
  try {
    url = await waitFor(
      () => /ouvindo em (https:\/\/[\d.]+:\d+)/.exec(server.output())?.[1],
      15000,
      'the stand-in server',
    );
  } catch (e) {
    await server.end();
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }

  /**
   * A request to the stand-in at `target`, a path on `url` or an address under one of its names (sent to it
   * under that name, as a browser would): answers the status, the redirect's location and the body.
   */
  function request(target, { method = 'GET', body } = {}) {
    const u = new URL(target, url);
    const text = body === undefined ? '' : JSON.stringify(body);
    const headers = { host: u.host };
    if (body !== undefined) headers['content-type'] = 'application/json';
    return new Promise((resolve, reject) => {
      const req = httpsRequest(
        {
          host: '127.0.0.1',
          port: u.port || 443,
          ...(isIP(u.hostname) ? {} : { servername: u.hostname }),
          rejectUnauthorized: false,
          method,
          path: u.pathname + u.search,
          headers,
        },
        (res) => {
          let data = '';
          res.on('data', (d) => (data += d));
          res.on('end', () => resolve({ status: res.statusCode, location: res.headers.location, text: data }));
        },
      );
      req.on('error', reject);
      req.end(text);
    });
  }

  /** `request`, answering the body as JSON (null for none). */
  const json = async (target, options) => {
    const { text } = await request(target, options);
    return text ? JSON.parse(text) : null;
  };

  /** Ends the server; with `logFile`, keeps its output there. */
  async function stop(logFile) {
    await server.end();
    if (logFile) {
      mkdirSync(dirname(logFile), { recursive: true });
      writeFileSync(logFile, server.output());
    }
    rmSync(dir, { recursive: true, force: true });
  }

  const keyHash = createHash('sha256')
    .update(new X509Certificate(readFileSync(cert)).publicKey.export({ type: 'spki', format: 'der' }))
    .digest('base64');

  return { url, request, json, keyHash, output: server.output, stop };
}

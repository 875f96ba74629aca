// The self-update through the real host against the stand-in update server: a broken-off download and a
// tampered archive are refused and change nothing; a good archive is downloaded with progress, verified,
// swapped into the running copy's folder, and the relaunched host reports the new version.
// Needs a display; the host must be built with the test update key (the default preset).
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createDevServer } from '../../../devserver/src/app.mjs';
import { anyPage, checker, exitCode, hostInstance, sleep } from '../../../scripts/lib/host_e2e.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const OLD = '3.43.2';
const NEW = '3.44.0';

const { check, failures } = checker();
const dev = await createDevServer({ port: 0, quiet: true }).start();
const host = hostInstance({
  binary,
  artifacts,
  name: 'updater',
  env: { QLM_UPDATER_ENDPOINT: `${dev.url}/updates/v1/desktop/{{target}}/{{arch}}/{{current_version}}` },
});
const home = host.home;

// The installed copy: the program alone in a folder of its own.
const appDir = join(home, 'opt', 'quilmo-desktop');
mkdirSync(appDir, { recursive: true });
const installed = join(appDir, 'quilmo-desktop');
copyFileSync(binary, installed);
chmodSync(installed, 0o755);
const digest = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
const before = digest(installed);

// The next release is this very build with its version text changed: all the check needs to tell the
// two apart. The texts have the same length, so nothing else in the program moves.
const program = readFileSync(binary);
const from = Buffer.from(OLD);
let replaced = 0;
for (let at = program.indexOf(from); at >= 0; at = program.indexOf(from, at + from.length)) {
  Buffer.from(NEW).copy(program, at);
  replaced++;
}
const nextProgram = join(home, 'next-quilmo-desktop');
writeFileSync(nextProgram, program);
check('the next release differs only in its version text', replaced > 0, `${replaced} place(s)`);

async function publish(artifact) {
  const r = await fetch(`${dev.url}/__control/updates`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      version: NEW,
      notes: 'Correções',
      artifact,
      files: [{ name: 'quilmo-desktop', path: nextProgram, mode: 0o755 }],
    }),
  });
  if (!r.ok) throw new Error(`publish ${artifact}: ${r.status}`);
}

// The main page of whichever copy runs: the first, then the relaunched one.
const attach = () => host.attach('main', anyPage);

/** Checks, downloads and installs whatever is offered; the progress events are collected in the page. */
async function tryUpdate(page) {
  const offer = await page.plugin('updater', 'check', { headers: { 'X-Quilmo-Channel': 'stable' }, timeout: 15000 });
  if (!offer.ok || !offer.value) return { offer };
  await page.evaluate(() => {
    if (!window.__qlmProgress)
      window.__qlmHost.listen('updater-download-progress', (e) => window.__qlmProgress.push(e.payload.event));
    window.__qlmProgress = [];
  });
  const download = await page.plugin('updater', 'download', { rid: offer.value.rid });
  const events = await page.evaluate(() => window.__qlmProgress);
  const install = download.ok ? await page.plugin('updater', 'install', { rid: offer.value.rid }) : null;
  return { offer, download, events, install };
}

const first = host.start([], installed);
let relaunched = null;
try {
  const page = await attach();

  await publish('broken');
  const broken = await tryUpdate(page);
  check('the offer names the new version', broken.offer.value?.version === NEW, JSON.stringify(broken.offer));
  check(
    'a download that breaks off fails as a download',
    broken.download && !broken.download.ok && /^download failed/.test(broken.download.error),
    JSON.stringify(broken.download),
  );
  check('a broken download never reports Finished', !broken.events?.includes('Finished'), String(broken.events));

  await publish('tampered');
  const tampered = await tryUpdate(page);
  check('a tampered archive downloads in full', tampered.download?.ok && tampered.events?.at(-1) === 'Finished');
  check(
    'a tampered archive is refused with the signature failure',
    tampered.install && !tampered.install.ok && tampered.install.error === 'update signature does not match the downloaded file',
    JSON.stringify(tampered.install),
  );
  check('nothing of a refused update reaches the installed copy', digest(installed) === before);
  check('no staging is left beside the installed copy', readdirSync(appDir).join() === 'quilmo-desktop');

  await publish('good');
  const good = await tryUpdate(page);
  check(
    'a good archive downloads with progress',
    good.events?.[0] === 'Started' && good.events.includes('Progress') && good.events.at(-1) === 'Finished',
    String(good.events?.slice(0, 3)),
  );
  check('a good archive is verified and installed', good.install?.ok === true, JSON.stringify(good.install));
  check('the new program is in place', digest(installed) === digest(nextProgram));

  // The answer may never come: the process ends right after it.
  void page.plugin('process', 'restart').catch(() => null);
  const code = await exitCode(first, 20000);
  page.close();
  check('the old host ends with exit code 0', code === 0, String(code));

  relaunched = await attach();
  const version = await relaunched.plugin('app', 'version');
  check('the relaunched host runs the new version', version.value === NEW, JSON.stringify(version));
  const again = await relaunched.plugin('updater', 'check', { headers: { 'X-Quilmo-Channel': 'stable' }, timeout: 15000 });
  check('the new version is not offered itself again', again.ok && again.value === null, JSON.stringify(again));
} catch (e) {
  check('the update run completes', false, e.message);
  console.log(first.output().slice(-3000));
} finally {
  if (relaunched) {
    void relaunched.plugin('process', 'exit', { code: 0 }).catch(() => null);
    relaunched.close();
  }
  first.child.kill('SIGKILL');
  // The relaunched copy is no child of this script: end it by the process id its lock file holds.
  await sleep(1500);
  try {
    const pid = Number(readFileSync(join(host.runtime, 'com.quilmo.desktop.lock'), 'utf8').split('\n')[0]);
    if (pid > 0) process.kill(pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
  await host.stop('host-updater.log');
  await dev.close();
}

// Over https, as in the demo: the stand-in's certificate is made for the run, and the run command makes the
// web view accept it by its key. A debug build's updater accepts that key too, and no certificate it is not
// told of.
{
  const tls = await standInOverTls();
  const endpoint = `${tls.url}/updates/v1/desktop/{{target}}/{{arch}}/{{current_version}}`;
  for (const [name, flags, trusted] of [
    ['the key the web view is given', `--ignore-certificate-errors-spki-list=${tls.keyHash}`, true],
    ['another key', `--ignore-certificate-errors-spki-list=${createHash('sha256').update('x').digest('base64')}`, false],
  ]) {
    const h = hostInstance({
      binary,
      artifacts,
      name: 'updater-tls',
      env: { QLM_UPDATER_ENDPOINT: endpoint, QTWEBENGINE_CHROMIUM_FLAGS: flags },
    });
    const proc = h.start();
    try {
      const page = await h.attach('main', anyPage);
      const answer = await page.plugin('updater', 'check', { headers: { 'X-Quilmo-Channel': 'stable' }, timeout: 15000 });
      if (trusted) check(`over https, trusting ${name}, the check gets its answer`, answer.ok, JSON.stringify(answer));
      else
        check(
          `over https, trusting ${name}, the check fails on the certificate`,
          !answer.ok && /SSL|certificate/i.test(answer.error ?? ''),
          JSON.stringify(answer),
        );
      void page.plugin('process', 'exit', { code: 0 }).catch(() => null);
      await exitCode(proc, 10000);
      page.close();
    } catch (e) {
      check(`over https, trusting ${name}`, false, e.message);
    } finally {
      await h.stop(`host-updater-tls-${trusted ? 'trusted' : 'untrusted'}.log`);
    }
  }
  await tls.stop(join(artifacts, 'updater-tls-server.log'));
}

console.log(failures() ? `${failures()} failed` : 'updater end-to-end: all passed');
process.exit(failures() ? 1 : 0);

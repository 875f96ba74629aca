// The real host given what a hostile page script or another process of the user may send: malformed bridge
// envelopes, bad lines and floods on the single-instance socket, paths that try to leave the file and opener
// scopes. Each is answered or dropped while the host keeps answering.
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { anyPage, checker, exitCode, hostInstance, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const host = hostInstance({ binary, artifacts, name: 'hostile' });
const { check, finish } = checker();

const first = host.start();
const rssKiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${first.child.pid}/status`, 'utf8'))?.[1] ?? 0);
const socketPath = join(host.runtime, 'com.quilmo.desktop.sock');
const outside = join(tmpdir(), `qlm-hostile-outside-${process.pid}`);
mkdirSync(outside, { recursive: true });

let page;
/** The host still answers a plain command within 2 s. */
async function alive(after) {
  const started = Date.now();
  const answer = await Promise.race([page.call('get_log_level'), sleep(2000).then(() => null)]);
  check(`host still answers after ${after}`, answer?.ok === true && answer.value === 'info', `${Date.now() - started} ms`);
}

/** Sends raw text over the page's bridge object and waits for the answer to `id`, if any comes within `ms`. */
const raw = (text, id, ms = 2000) =>
  page.evaluate(
    ([t, wanted, limit]) =>
      new Promise((resolve) => {
        const bridge = window.__qlmBridge;
        const onReply = (json) => {
          const r = JSON.parse(json);
          if (r.id === wanted) resolve(r);
        };
        bridge.reply.connect(onReply);
        bridge.call(typeof t === 'string' ? t : t.prefix + '['.repeat(t.depth) + ']'.repeat(t.depth) + t.suffix);
        setTimeout(() => resolve(null), limit);
      }),
    [text, id, ms],
  );

/** Opens the single-instance socket, writes `chunks`, and tells when and how the host ended the connection. */
function onSocket(chunks, { holdMs = 8000 } = {}) {
  return new Promise((resolve) => {
    const started = Date.now();
    let written = 0;
    const s = connect(socketPath);
    const done = (how) => {
      s.destroy();
      resolve({ how, ms: Date.now() - started, written });
    };
    s.on('error', () => done('closed by host'));
    s.on('close', () => done('closed by host'));
    s.on('connect', async () => {
      for (const c of chunks) {
        if (s.destroyed) break;
        const ok = s.write(c);
        written += c.length;
        if (!ok) await new Promise((r) => s.once('drain', r).once('close', r));
      }
    });
    setTimeout(() => done('still open'), holdMs);
  });
}

try {
  page = await host.attach('main', anyPage);
  await waitFor(() => page.evaluate(() => !!window.__qlmBridge), 20000, 'the bridge object');

  // --- the bridge -------------------------------------------------------------------------------------
  for (const name of [123, null]) {
    const r = await page.call(name);
    check(`invoke(${name}) is refused`, !r.ok && /`name` must be a string/.test(r.error), JSON.stringify(r));
  }
  await alive('invoke(123) and invoke(null)');
  const cyclic = await page.evaluate(async () => {
    const a = {};
    a.self = a;
    const started = Date.now();
    try {
      await window.__qlmHost.invoke('get_log_level', a);
      return 'resolved';
    } catch (e) {
      return { error: String(e.message), ms: Date.now() - started };
    }
  });
  check('arguments that cannot be serialised reject at once', cyclic.ms < 500 && /invalid arguments/.test(cyclic.error), JSON.stringify(cyclic));

  const cases = [
    ['id as text', '{"id":"x","name":"get_log_level"}', null],
    ['id as an object', '{"id":{},"name":"get_log_level"}', null],
    ['name as a number', '{"id":900001,"name":5}', 900001],
    ['args as a list', '{"id":900002,"name":"get_log_level","args":[1]}', 900002],
    ['args nested 100,000 deep', { prefix: '{"id":900003,"name":"get_log_level","args":{"a":', depth: 100000, suffix: '}}' }, 900003],
    ['a bare list nested 1,000,000 deep', { prefix: '', depth: 1000000, suffix: '' }, null],
    ['not JSON', '{"id":900004,', null],
  ];
  for (const [what, text, id] of cases) {
    const reply = await raw(text, id ?? -1, id ? 3000 : 300);
    if (id) check(`raw envelope with ${what} is answered with an error`, reply?.ok === false && typeof reply.error === 'string', JSON.stringify(reply));
    await alive(`a raw envelope with ${what}`);
  }

  // --- the single-instance socket ----------------------------------------------------------------------
  const typed = await onSocket(['{"argv":[],"cwd":5}\n']);
  check('a hand-over line with a wrong type is dropped', typed.how === 'closed by host', JSON.stringify(typed));
  await alive('{"argv":[],"cwd":5}');
  const deep = await onSocket([`{"argv":${'['.repeat(1000000)}${']'.repeat(1000000)}}\n`]);
  check('a hand-over line nested 1,000,000 deep is refused', deep.how === 'closed by host', JSON.stringify(deep));
  await alive('argv nested 1,000,000 deep');

  // Each connection is cut once it holds more than a line could be; the sender opens the next one until
  // 100 MB have gone out.
  const before = rssKiB();
  const mb = Buffer.alloc(1024 * 1024, 'a');
  let sent = 0;
  let connections = 0;
  let allCut = true;
  while (sent < 100 * mb.length && connections < 1000) {
    const flood = await onSocket(Array.from({ length: 100 }, () => mb), { holdMs: 20000 });
    sent += flood.written;
    connections += 1;
    allCut &&= flood.how === 'closed by host' && flood.written < 100 * mb.length;
  }
  await sleep(500);
  const grown = rssKiB() - before;
  check('100 MB without a line feed: each connection is cut', allCut && sent >= 100 * mb.length, `${connections} connections`);
  check('100 MB without a line feed: memory stays flat', grown < 30 * 1024, `${grown} KiB more`);
  await alive('100 MB without a line feed');

  const idle = await onSocket([], { holdMs: 9000 });
  check('an idle connection is closed after about 5 s', idle.how === 'closed by host' && idle.ms >= 4500 && idle.ms < 8000, JSON.stringify(idle));

  // Many connections at once: the ones past the limit are closed at once; the host answers throughout.
  const many = await Promise.all(Array.from({ length: 40 }, () => onSocket([], { holdMs: 1500 })));
  const cut = many.filter((m) => m.how === 'closed by host').length;
  check('connections past the limit are closed at once', cut >= 20 && cut < 40, `${cut} of 40 cut within 1.5 s`);
  await alive('40 connections at once');

  // A real later start still hands over its link.
  await page.evaluate(() => {
    window.__qlmLinks = [];
    window.__qlmHost.listen('deep-link', (e) => window.__qlmLinks.push(e.payload));
  });
  const code = await exitCode(host.start(['quilmo://open']), 15000);
  const handed = await waitFor(
    async () => {
      const taken = (await page.call('take_pending_deep_links')).value ?? [];
      const heard = await page.evaluate(() => window.__qlmLinks);
      return [...taken, ...heard.flat()].includes('quilmo://open') ? true : null;
    },
    10000,
    'the handed-over link',
  ).catch(() => false);
  check('a later start still hands over its link', code === 0 && handed === true, `code ${code}`);

  // --- file and opener scopes ---------------------------------------------------------------------------
  const downloads = join(host.home, 'Downloads');
  mkdirSync(downloads, { recursive: true });
  symlinkSync(outside, join(downloads, 'atalho'));
  const nulTarget = join(outside, 'nul.txt');
  const writes = [
    ['a path with a NUL byte', `${nulTarget}\u0000/../../..${downloads}/a.txt`, 'x', nulTarget],
    ['a path through a link that leaves the scope', join(downloads, 'atalho', 'link.txt'), 'x', join(outside, 'link.txt')],
    ['data that is neither text nor bytes', join(downloads, 'object.txt'), { a: 1 }, join(downloads, 'object.txt')],
    ['bytes as a list of numbers rather than Base64', join(downloads, 'bytes.txt'), [1, 2], join(downloads, 'bytes.txt')],
  ];
  for (const [what, path, data, wouldBe] of writes) {
    const r = await page.plugin('fs', 'write_file', { path, data });
    check(`write_file with ${what} is refused`, !r.ok, JSON.stringify(r).slice(0, 200));
    check(`write_file with ${what} leaves no file`, !existsSync(wouldBe), wouldBe);
  }
  const good = await page.plugin('fs', 'write_file', { path: join(downloads, 'ok.txt'), data: 'ok' });
  check('write_file inside the scope still writes', good.ok && readFileSync(join(downloads, 'ok.txt'), 'utf8') === 'ok', JSON.stringify(good));

  const script = join(downloads, 'instalar.sh');
  writeFileSync(script, '#!/bin/sh\ntouch /tmp/pwned\n');
  chmodSync(script, 0o755);
  writeFileSync(join(downloads, 'atalho.desktop'), '[Desktop Entry]\nExec=touch /tmp/pwned\n');
  for (const [op, path] of [
    ['open_path', '/etc/passwd'],
    ['reveal_item_in_dir', '/etc/passwd'],
    ['open_path', script],
    ['open_path', join(downloads, 'atalho.desktop')],
    ['open_path', join(downloads, 'atalho', 'x')],
  ]) {
    const r = await page.plugin('opener', op, { path });
    check(`opener ${op} refuses ${path.replace(host.home, '~')}`, !r.ok && /^path not allowed/.test(r.error), JSON.stringify(r));
  }
  await alive('the scope checks');
  check('the host process is still running', first.child.exitCode === null);
  check('no console error in the page', page.consoleErrors.length === 0, page.consoleErrors.join(' | '));
} catch (e) {
  check('hostile input end-to-end run', false, e.message);
  console.log(first.output());
} finally {
  page?.close();
  await host.stop('host-hostile-e2e.log');
  rmSync(outside, { recursive: true, force: true });
}
finish();

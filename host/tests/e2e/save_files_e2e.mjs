// Files the pages save, through the real host: a report PDF (in pieces) and a chat attachment (every byte
// value, a name of 283 characters) go through the host's own save dialog, answered as a user would, and the
// page's file write; each must be on the disk byte for byte, the long name offered and written shortened
// with its extension. A session of pieces that ends early, or asks for a path outside the scope, leaves
// nothing. Then the failures a user meets: a full disk and a read-only folder inside the home are answered
// as errors that name their causes, in texts of their own for the user, with a line each in the host's log,
// and leave nothing behind. Needs an X display; the full disk and the read-only folder need the right to
// mount a tmpfs (root), and are skipped, said so, without it.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { basename, join } from 'node:path';
import { anyPage, checker, hostInstance, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { giveBytes, saveThroughDialog, sha256 } from '../../../scripts/lib/save_files.mjs';
import { reportPdfs } from '../../../web/scripts/lib/reportPdf.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

const [pdf] = await reportPdfs([2000]);
check('the report PDF was made', pdf.subarray(0, 8).toString('latin1') === '%PDF-1.4', `${pdf.length} bytes`);

const host = hostInstance({ binary, artifacts, name: 'save-files' });
const downloads = join(host.home, 'Downloads');
mkdirSync(downloads, { recursive: true });
const mounts = [];
try {
  host.start();
  const page = await host.attach('main', anyPage);

  // The report: the dialog offers the file name in the download folder; the file is the PDF's bytes.
  await giveBytes(page, pdf);
  const report = await saveThroughDialog(page, {
    defaultPath: 'chamadas-por-agente-e-dia_2026-03-05.pdf',
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
    answerPath: join(downloads, 'chamadas-por-agente-e-dia_2026-03-05.pdf'),
  });
  check('the report PDF is written', report.ok, report.error);
  check(
    'the dialog offered the report name in the download folder',
    report.seen?.file === join(downloads, 'chamadas-por-agente-e-dia_2026-03-05.pdf'),
    JSON.stringify(report.seen),
  );
  check('the PDF on the disk is the page\'s, byte for byte', sha256(readFileSync(report.path)) === sha256(pdf), report.path);
  const asked = Object.values((await page.wire()).names);
  check(
    'the report crossed in pieces of a session',
    asked.includes('plugin:fs|open') && asked.filter((n) => n === 'plugin:fs|write').length === Math.ceil(pdf.length / (512 * 1024)),
    asked.filter((n) => n.startsWith('plugin:fs') || n.startsWith('plugin:resources')).join(' '),
  );

  // The attachment: its name is longer than a file name may be here.
  const attachment = Buffer.alloc(300 * 1024);
  for (let i = 0; i < attachment.length; i++) attachment[i] = (i * 131 + (i >> 8)) & 0xff;
  const longName = `${'Contrato de prestação de serviços de atendimento — versão revisada '.repeat(5).slice(0, 279)}.pdf`;
  // What fits a Linux file name: 255 bytes of UTF-8, the extension kept, cut before a whole character.
  let fitted = longName.slice(0, -4);
  while (Buffer.byteLength(fitted) > 251) fitted = [...fitted].slice(0, -1).join('');
  fitted += '.pdf';
  check('the attachment name is 283 characters long', [...longName].length === 283, String([...longName].length));
  await giveBytes(page, attachment);
  // The user accepts the name the dialog offers.
  const saved = await saveThroughDialog(page, { defaultPath: longName, answerPath: join(downloads, fitted) });
  const offered = basename(saved.seen?.file ?? '');
  check(
    'the dialog offers the long name shortened to 255 bytes, with its extension',
    offered === fitted,
    `${Buffer.byteLength(offered)} bytes: ${offered}`,
  );
  check('the attachment is written', saved.ok, saved.error);
  const written = basename(saved.path ?? '');
  check(
    'it is written under the shortened name',
    written === fitted && readdirSync(downloads).includes(written),
    written,
  );
  check('the attachment on the disk is byte for byte', saved.ok && sha256(readFileSync(saved.path)) === sha256(attachment));
  check(
    'nothing else is left in the download folder',
    readdirSync(downloads).sort().join('|') === [written, basename(report.path)].sort().join('|'),
    readdirSync(downloads).join('|'),
  );

  // A file in pieces, driven as a page script could: the host alone decides what lands where.
  const piece = (n) => ({ $bytes: Buffer.alloc(n, 7).toString('base64') });
  const elsewhere = join(host.home, 'outro.pdf');
  const opened = await page.plugin('fs', 'open', { path: join(downloads, 'pedacos.pdf'), length: 10 });
  check('a session opens for a path in the download folder', opened.ok && Number.isInteger(opened.value), opened.error);
  // A piece that names a path of its own still goes to the session's file.
  const first = await page.plugin('fs', 'write', { rid: opened.value, data: piece(4), path: elsewhere });
  check('a piece is written', first.ok, first.error);
  const early = await page.plugin('resources', 'close', { rid: opened.value });
  check('a session closed before its last piece is refused', !early.ok && early.error.includes('incomplete: 4 of 10 bytes'), early.error);
  const late = await page.plugin('fs', 'write', { rid: opened.value, data: piece(6) });
  check('a piece after the close is refused', !late.ok && late.error.includes('no file is being written'), late.error);
  const outside = await page.plugin('fs', 'open', { path: '/etc/quilmo-pedacos.pdf', length: 1 });
  check('a session outside the scope is refused', !outside.ok && outside.error.includes('forbidden path'), outside.error);
  const bad = await page.plugin('fs', 'open', { path: join(downloads, 'x.pdf'), length: -1 });
  check('a session without a byte count is refused', !bad.ok, bad.error);
  check(
    'the pieces left nothing behind, there or elsewhere',
    readdirSync(downloads).sort().join('|') === [written, basename(report.path)].sort().join('|') &&
      !readdirSync(host.home).includes('outro.pdf'),
    readdirSync(downloads).join('|'),
  );

  // A full disk and a read-only folder.
  const mount = (dir, options) => {
    mkdirSync(dir, { recursive: true });
    try {
      execFileSync('mount', ['-t', 'tmpfs', '-o', options, 'tmpfs', dir], { stdio: 'ignore' });
      mounts.push(dir);
      return true;
    } catch {
      return false;
    }
  };
  const full = join(host.home, 'cheio');
  const readOnly = join(host.home, 'somente-leitura');
  if (mount(full, 'size=64k,mode=0777') && mount(readOnly, 'size=64k,mode=0777,ro')) {
    const logFile = join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log');
    const shown = [];
    for (const [what, folder, cause, words] of [
      ['a full disk', full, 'no space left on the disk', /espaço livre no disco/],
      ['a read-only folder', readOnly, 'read-only folder', /somente leitura/],
    ]) {
      await giveBytes(page, pdf);
      const r = await saveThroughDialog(page, {
        defaultPath: 'relatorio.pdf',
        filters: [{ name: 'PDF', extensions: ['pdf'] }],
        answerPath: join(folder, 'relatorio.pdf'),
      });
      check(`${what}: the write is answered as a failure with its cause`, !r.ok && r.error.includes(cause), r.error || 'written');
      // What the report export's flash says of it.
      const text = await page.evaluate((e) => window.__qlmHost.writeFailureText(new Error(e)), r.error);
      shown.push(text);
      check(`${what}: the user reads the cause`, words.test(text), text);
      check(`${what}: nothing is left in the folder`, readdirSync(folder).length === 0, readdirSync(folder).join('|'));
      const line = `file_write_failed: ${cause} (folder ${folder}, ${pdf.length} bytes)`;
      const logged = await waitFor(() => readFileSync(logFile, 'utf8').includes(line), 10000, `the log line of ${what}`).catch(() => false);
      check(`${what}: the host logs the cause, the folder and the size`, logged === true, line);
    }
    check('the two failures read differently', shown[0] !== shown[1], shown.join(' | '));
    // Where a write fails the attachment falls back to the browser's download: the chat's own save, its
    // fetch answered with the bytes and its dialog with the full disk. The download must reach the download
    // folder too, under a name the file system holds.
    await giveBytes(page, attachment);
    const queued = await page.call('e2e_dialog_answers', { answers: [{ path: join(full, 'anexo.pdf') }] });
    check('the dialog answer for the attachment is queued', queued.ok, queued.error);
    await page.evaluate(async (name) => {
      const fetched = window.fetch;
      window.fetch = async () => new Response(window.__qlmSaveBytes);
      try {
        await window.__qlmAttachments.saveAttachment(1, 1, name);
      } finally {
        window.fetch = fetched;
      }
    }, longName);
    check('… and the full disk kept nothing of it', readdirSync(full).length === 0, readdirSync(full).join('|'));
    const before = new Set([written, basename(report.path)]);
    // The engine writes a download under a name of its own and renames it when done: the bytes may all be
    // there before the name is, so only a finished download is judged.
    const unfinished = /\.(crdownload|download)$/;
    const downloaded = await waitFor(
      () =>
        readdirSync(downloads).find(
          (n) => !before.has(n) && !unfinished.test(n) && sha256(readFileSync(join(downloads, n))) === sha256(attachment),
        ),
      20000,
      'the fallback download',
    ).catch(() => null);
    check(
      'the fallback download lands in the download folder, byte for byte',
      !!downloaded && Buffer.byteLength(downloaded) <= 255 && downloaded.endsWith('.pdf'),
      `${downloaded} (${readdirSync(downloads).join('|')})`,
    );
  } else {
    console.log('skipped: a full disk and a read-only folder (no tmpfs may be mounted here)');
  }
} finally {
  for (const dir of mounts) execFileSync('umount', ['-l', dir]);
  await host.stop();
}
finish();

// The log folder on a disk that is full (a tmpfs of its own, filled up before the start), in the real host
// signed in as an agent: the app works, the diagnostics text and the logs export name the failure, and once
// space is freed the log goes on with a line that says what was lost. Needs root (for the mount).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { checker, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { signedInHost } from '../../../scripts/lib/signed_in_host.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

const data = mkdtempSync(join(tmpdir(), 'qlm-e2e-log-full-'));
const logDir = join(data, 'com.quilmo.desktop', 'logs');
const logFile = join(logDir, 'quilmo.log');
const filler = join(logDir, 'filler.bin');
const logText = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');
mkdirSync(logDir, { recursive: true });

let mounted = false;
let run;
try {
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', logDir]);
  mounted = true;
  // Every block taken: dd stops with "No space left on device".
  try {
    execFileSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=64k'], { stdio: 'ignore' });
  } catch {
    // the disk is full, as wanted
  }

  run = await signedInHost({ binary, artifacts, name: 'log-full-disk', env: { XDG_DATA_HOME: data } });
  const { page } = run;
  check('the app signs in with the log folder full', true);
  const shell = await page.evaluate(() => !!document.querySelector('[data-testid="session-shell"]'));
  check('… and shows the signed-in shell', shell);
  check('the log file took nothing', existsSync(logFile) && statSync(logFile).size === 0, `${statSync(logFile).size} bytes`);

  const ctx = { api_base_url: null, user_email: null, extension: null, identity_id: null, last_error: null };
  const diagnostic = await page.call('get_diagnostic_snippet', { ctx });
  check(
    'the diagnostics text says the log is not being written, and why',
    diagnostic.ok && /\nFalha no log: o arquivo de log não está sendo gravado desde .*\(sem espaço em disco\); \d+ linhas? perdidas? até agora\n/.test(diagnostic.value),
    JSON.stringify(diagnostic),
  );

  const target = join(run.host.home, 'logs-export.zip');
  const queued = await page.call('e2e_dialog_answers', { answers: [{ path: target }] });
  const chosen = await page.evaluate(
    (name) => window.__qlmHost.pluginCall('dialog', 'save', { defaultPath: name, filters: [] }),
    'logs-export.zip',
  );
  check('the save dialog returns the chosen path', queued.ok && chosen === target, String(chosen));
  const exported = await page.call('export_logs_zip', { targetPath: target });
  check(
    'the export says what it lacks instead of "exported"',
    !exported.ok && exported.error.includes('Logs exportados, mas incompletos: ') && exported.error.includes('sem espaço em disco'),
    JSON.stringify(exported),
  );
  check('… and the archive is there all the same', existsSync(target) && statSync(target).size > 0);

  // Space is freed: the next line reaches the file after one that says what was lost.
  unlinkSync(filler);
  await page.call('set_log_level', { level: 'info' });
  await waitFor(() => logText().includes('Log level changed to INFO'), 10000, 'a line in the file').catch(() => null);
  const text = logText();
  check(
    'after space is freed, new lines reach the file after one saying what was lost',
    /\[WARN\] Log file written again: \d+ line\(s\) lost since \d\d:\d\d:\d\d \(No space left on device\)\n(.*\n)*.*Log level changed to INFO/.test(text),
    text.slice(0, 2000),
  );
  const after = await page.call('get_diagnostic_snippet', { ctx });
  check(
    '… and the diagnostics text then says what the file lacks',
    after.ok && /Falha no log: o arquivo de log ficou sem gravar de .* \(sem espaço em disco\); falta/.test(after.value),
    JSON.stringify(after),
  );
  const shellStill = await page.evaluate(() => !!document.querySelector('[data-testid="session-shell"]'));
  check('the app went on working throughout', shellStill);
} catch (e) {
  check('log folder on a full disk', false, e.stack ?? e.message);
} finally {
  await run?.stop().catch(() => null);
  if (mounted) {
    try {
      execFileSync('umount', [logDir]);
    } catch (e) {
      // A process still holding the file: detach the mount, which goes once it is let go.
      execFileSync('umount', ['-l', logDir]);
      console.error(`umount: ${e.message}`);
    }
  }
  rmSync(data, { recursive: true, force: true });
}
finish();

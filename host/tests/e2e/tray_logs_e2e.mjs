// Every item of the tray's logs submenu through the real host and its UI: the item is chosen on the real tray
// menu, the page asks its questions in the host's real dialogs (answered here as a user would), the host's
// log commands run, the clipboard is read back from the X server, and each notification is looked up in a
// real notification server on the session bus. Needs an X display and a session bus.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checker, hostInstance, mainWindowPage, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

const EXPORT_QUESTION =
  'O arquivo conterá histórico de erros e ações do app (sem senhas/tokens).\n' +
  'Compartilhe apenas com o suporte da Tolm.\n\nContinuar?';
const CLEAR_QUESTION =
  'Apagar todos os logs gravados? Útil pra começar um teste em arquivo limpo.\n\n' +
  'Esta ação não afeta a configuração nem desconecta nada.';
const TRACE_QUESTION =
  'Nível TRACE grava mais detalhes técnicos no arquivo de log.\n' +
  'Use só durante troubleshoot — ele volta para Info ao reiniciar o app.\n\nContinuar?';
const FAILED = 'Falha ao executar ação de logs — veja o arquivo de log';

const host = hostInstance({ binary, artifacts, name: 'tray-logs' });
const logDir = join(host.home, 'data', 'com.quilmo.desktop', 'logs');
const logFile = join(logDir, 'quilmo.log');

// Two files of earlier runs, so that clearing has more than the current file to count.
mkdirSync(logDir, { recursive: true });
writeFileSync(join(logDir, 'quilmo_2026-01-02_08-00-00.log'), 'an older run\n');
writeFileSync(join(logDir, 'quilmo_2026-01-03_08-00-00.log'), 'another older run\n');

const downloads = join(host.home, 'Downloads');
mkdirSync(downloads);

// The file manager: whatever the desktop would start for a folder, recorded instead of shown.
const bin = join(host.home, 'bin');
const opened = join(host.home, 'opened.txt');
mkdirSync(bin, { recursive: true });
writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$@" >> '${opened}'\n`);
chmodSync(join(bin, 'xdg-open'), 0o755);
host.env.PATH = `${bin}:${process.env.PATH}`;

// The notification server of the desktop, on this run's session bus.
const notifier = spawn('dunst', [], {
  env: { ...process.env, HOME: host.home },
  stdio: 'ignore',
});
const busHas = (name) => {
  try {
    return execFileSync('dbus-send', [
      '--session',
      '--print-reply',
      '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner',
      `string:${name}`,
    ])
      .toString()
      .includes('boolean true');
  } catch {
    return false;
  }
};
const dunstctl = (...args) =>
  execFileSync('dunstctl', args, {
    env: { ...process.env, HOME: host.home },
  }).toString();
// Every notification the server was given, oldest first, as "summary|body".
function notifications() {
  dunstctl('close-all');
  const history = JSON.parse(dunstctl('history')).data[0] ?? [];
  return history.map((n) => `${n.summary.data}|${n.body.data}`).reverse();
}
const clipboard = () => {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], {
      timeout: 5000,
    }).toString();
  } catch {
    return '';
  }
};

let main;
try {
  await waitFor(() => busHas('org.freedesktop.Notifications'), 10000, 'the notification server');
  host.start();
  main = await host.attach('main', mainWindowPage);
  await waitFor(
    () => main.evaluate(() => document.querySelector('#root')?.children.length > 0),
    20000,
    'the UI',
  );

  const choose = (id) => main.call('e2e_tray_choose', { id });
  const answer = (...answers) => main.call('e2e_dialog_answers', { answers });
  const seen = async () => (await main.call('e2e_dialogs_seen')).value;
  const logText = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');
  // Waits for the n-th notification since the start and returns them all.
  const notified = (n) =>
    waitFor(
      () => {
        const all = notifications();
        return all.length >= n ? all : null;
      },
      20000,
      `notification ${n}`,
    ).catch(() => notifications());

  // --- Open the folder: the file manager is started on the log folder, nothing is notified. ---
  await choose('logs:open-folder');
  const folder = await waitFor(
    () => existsSync(opened) && readFileSync(opened, 'utf8'),
    10000,
    'the opener',
  ).catch(() => '');
  check('"Abrir pasta de logs" opens the log folder', folder.includes(logDir), folder.trim());
  await waitFor(() => logText().includes('tray_logs_open_folder'), 5000, 'the line').catch(() => null);
  check('… and logs "tray_logs_open_folder"', logText().includes('tray_logs_open_folder'));

  // --- Export, the save dialog closed: no question follows. ---
  await answer({});
  await choose('logs:export-zip');
  await waitFor(async () => (await seen()).length >= 1, 10000, 'the save dialog');
  await sleep(1000);
  let dialogs = await seen();
  const save = dialogs[0] ?? {};
  check(
    'the export asks for a place first, titled "Exportar logs do Quilmo"',
    save.kind === 'save' && save.title === 'Exportar logs do Quilmo',
    JSON.stringify(save),
  );
  check(
    '… offering quilmo-logs-<UTC time>.zip in the download folder, as a zip file',
    (save.file ?? '').startsWith(`${downloads}/`) &&
      /\/quilmo-logs-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.zip$/.test(save.file ?? '') &&
      /Zip \(\*\.zip\)/.test(save.filter ?? ''),
    `${save.file} ${save.filter}`,
  );
  check('closing the save dialog ends the export without a question', dialogs.length === 1);

  // --- Export, the place chosen and then "Cancelar": nothing is written. ---
  const exports = join(host.home, 'exports');
  mkdirSync(exports);
  const declined = join(exports, 'declined.zip');
  await answer({ path: declined }, { button: 'Cancelar' });
  await choose('logs:export-zip');
  await waitFor(async () => (await seen()).length >= 3, 10000, 'the export question');
  dialogs = await seen();
  const question = dialogs[2];
  check(
    'the warning comes second, with its title, text and buttons',
    dialogs[1].kind === 'save' &&
      question.kind === 'question' &&
      question.title === 'Exportar logs' &&
      question.text === EXPORT_QUESTION &&
      question.icon === 'warning' &&
      JSON.stringify(question.buttons) === JSON.stringify(['Exportar', 'Cancelar']),
    JSON.stringify(question),
  );
  await sleep(1000);
  check('"Cancelar" writes nothing', !existsSync(declined));

  // --- Export confirmed: the ZIP at the chosen place, and its notification. ---
  const target = join(exports, 'suporte.zip');
  await answer({ path: target }, { button: 'Exportar' });
  await choose('logs:export-zip');
  await waitFor(() => existsSync(target) && readFileSync(target).length > 22, 10000, 'the ZIP').catch(
    () => null,
  );
  const zip = existsSync(target) ? readFileSync(target) : Buffer.alloc(0);
  check(
    '"Exportar" writes a ZIP of the log files to the chosen path',
    zip.subarray(0, 4).toString('binary') === 'PK\x03\x04' &&
      zip.includes('quilmo.log') &&
      zip.includes('quilmo_2026-01-02_08-00-00.log'),
    `${zip.length} bytes`,
  );
  let shown = await notified(1);
  check(
    '… and notifies "Logs exportados: {path}"',
    shown[0] === `Quilmo|Logs exportados: ${target}`,
    shown[0],
  );
  check(
    '… and logs "tray_logs_exported" with the target',
    /tray_logs_exported.*suporte\.zip/.test(logText()),
  );

  // --- Export that the host cannot write: the failure text, the host's reason in the log. ---
  // The folder goes away while the warning is open, so the host finds no place to write to.
  const gone = join(host.home, 'gone');
  mkdirSync(gone);
  await answer({ path: join(gone, 'quilmo-logs.zip') });
  await choose('logs:export-zip');
  await waitFor(async () => (await seen()).length >= 7, 10000, 'the second export question');
  rmSync(gone, { recursive: true, force: true });
  await answer({ button: 'Exportar' });
  shown = await notified(2);
  check('a failed export notifies the failure text', shown[1] === `Quilmo|${FAILED}`, shown[1]);
  check(
    '… and logs "tray_logs_action_failed" with the host\'s text',
    /tray_logs_action_failed.*logs:export-zip.*Failed to create zip file/.test(logText()),
  );

  // --- Copy the diagnostics: the text on the clipboard, with that failure as the last error. ---
  await choose('logs:copy-diagnostic');
  shown = await notified(3);
  const copied = await waitFor(
    () => clipboard().includes('Diagnóstico') && clipboard(),
    5000,
    'the clipboard',
  ).catch(() => clipboard());
  check(
    '"Copiar diagnóstico" puts the diagnostics text on the clipboard',
    copied.startsWith('--- Quilmo Desktop — Diagnóstico ---\n') && copied.includes(`Logs: ${logDir}\n`),
    copied.split('\n')[0],
  );
  check('… naming the last error', /Último erro: \S+ .*tray_logs_action_failed/.test(copied));
  check(
    '… and notifies it',
    shown[2] === 'Quilmo|Diagnóstico copiado para a área de transferência',
    shown[2],
  );

  // --- Levels. ---
  await choose('logs:level:info');
  shown = await notified(4);
  check(
    '"Info" sets the level without a question',
    (await main.call('get_log_level')).value === 'info' && (await seen()).length === 7,
    `${(await seen()).length} dialogs`,
  );
  check('… and notifies "Nível de log: Info"', shown[3] === 'Quilmo|Nível de log: Info', shown[3]);

  await answer({ button: 'Cancelar' });
  await choose('logs:level:trace');
  await waitFor(async () => (await seen()).length >= 8, 10000, 'the level question');
  const levelQuestion = (await seen())[7];
  check(
    '"Trace" asks first, naming the level in capitals',
    levelQuestion.title === 'Ativar nível TRACE' &&
      levelQuestion.text === TRACE_QUESTION &&
      JSON.stringify(levelQuestion.buttons) === JSON.stringify(['Ativar', 'Cancelar']),
    JSON.stringify(levelQuestion),
  );
  await sleep(500);
  check('"Cancelar" keeps the level', (await main.call('get_log_level')).value === 'info');

  await answer({ button: 'Ativar' });
  await choose('logs:level:trace');
  shown = await notified(5);
  check('"Ativar" sets the level to trace', (await main.call('get_log_level')).value === 'trace');
  check('… notifies "Nível de log: trace"', shown[4] === 'Quilmo|Nível de log: trace', shown[4]);
  check('… and logs "log_level_changed" with the level', /log_level_changed.*trace/.test(logText()));

  // --- Clear: the three files, counted. ---
  await answer({ button: 'Limpar' });
  await choose('logs:clear');
  shown = await notified(6);
  const clearQuestion = (await seen())[9] ?? {};
  check(
    '"Limpar logs" asks first',
    clearQuestion.title === 'Limpar logs' &&
      clearQuestion.text === CLEAR_QUESTION &&
      JSON.stringify(clearQuestion.buttons) === JSON.stringify(['Limpar', 'Cancelar']),
    JSON.stringify(clearQuestion),
  );
  check('… notifies the count of files cleared', shown[5] === 'Quilmo|Logs limpos (3 arquivo(s))', shown[5]);
  const left = readdirSync(logDir).sort();
  const sizes = left.filter((f) => f !== 'quilmo.log').map((f) => readFileSync(join(logDir, f)).length);
  check(
    '… emptying every log file in place, the current one without what was there before',
    JSON.stringify(left) ===
      JSON.stringify(['quilmo.log', 'quilmo_2026-01-02_08-00-00.log', 'quilmo_2026-01-03_08-00-00.log']) &&
      sizes.every((n) => n === 0) &&
      !logText().includes('tray_logs_exported'),
    `${left.join(', ')} ${sizes.join(', ')}`,
  );
  check('every notification carries the title "Quilmo" and none came twice', notifications().length === 6);
} catch (e) {
  check('tray log actions', false, e.stack ?? e.message);
} finally {
  main?.close();
  await host.stop('host-tray-logs.log');
  notifier.kill('SIGTERM');
}
finish();

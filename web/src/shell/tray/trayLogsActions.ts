/** What each item of the tray's logs submenu does in the UI; the host only names the item. */
import { useSessionStore } from '../../session/sessionStore';
import { invoke } from '../../core/host/index';
import { appLog, getLastError } from '../../core/log/appLog';
import { askDialog, notifyDesktop, saveDialog, writeClipboardText } from './desktop';

export const TRAY_LOGS_EVENT = 'tray-logs-action';
const TITLE = 'Quilmo';
export const TRAY_LOGS_FAILED_TEXT = 'Falha ao executar ação de logs — veja o arquivo de log';
// How the host's answer begins when it wrote the ZIP from a log file that lacks lines (the rest says why).
export const INCOMPLETE_EXPORT_PREFIX = 'Logs exportados, mas incompletos: ';

export const EXPORT_QUESTION = [
  'O arquivo conterá histórico de erros e ações do app (sem senhas/tokens).',
  'Compartilhe apenas com o suporte da Tolm.',
  '',
  'Continuar?',
].join('\n');

export const CLEAR_QUESTION = [
  'Apagar todos os logs gravados? Útil pra começar um teste em arquivo limpo.',
  '',
  'Esta ação não afeta a configuração nem desconecta nada.',
].join('\n');

export function levelQuestion(level: 'DEBUG' | 'TRACE'): string {
  return [
    `Nível ${level} grava mais detalhes técnicos no arquivo de log.`,
    'Use só durante troubleshoot — ele volta para Info ao reiniciar o app.',
    '',
    'Continuar?',
  ].join('\n');
}

/** "quilmo-logs-2026-03-05T14-07-09.zip" at 14:07:09.5 UTC on 5 March 2026. */
export function exportFileName(now: Date): string {
  return `quilmo-logs-${now.toISOString().replace(/[:.]/g, '-').slice(0, 19)}.zip`;
}

export interface DiagnosticContext {
  api_base_url: string | null;
  user_email: string | null;
  extension: string | null;
  identity_id: null;
  last_error: string | null;
}

export function diagnosticContext(): DiagnosticContext {
  const s = useSessionStore.getState();
  const last = getLastError();
  return {
    api_base_url: s.apiBaseUrl || null,
    user_email: s.userEmail || null,
    extension: s.sipExtension || null,
    identity_id: null,
    last_error: last ? `${last.ts} ${last.line}` : null,
  };
}

async function exportZip(): Promise<void> {
  const path = await saveDialog({
    title: 'Exportar logs do Quilmo',
    defaultPath: exportFileName(new Date()),
    filters: [{ name: 'Zip', extensions: ['zip'] }],
  });
  if (!path) return;
  const go = await askDialog(EXPORT_QUESTION, {
    title: 'Exportar logs',
    kind: 'warning',
    okLabel: 'Exportar',
    cancelLabel: 'Cancelar',
  });
  if (!go) return;
  let written: string;
  try {
    written = await invoke<string>('export_logs_zip', { targetPath: path });
  } catch (e) {
    const said = messageOf(e);
    if (!said.startsWith(INCOMPLETE_EXPORT_PREFIX)) throw e;
    // The ZIP is there, but what it packs could not all be written: "exported" alone would mislead support.
    appLog.warn('tray_logs_exported_incomplete', { target: path, message: said });
    await notifyDesktop(TITLE, said);
    return;
  }
  appLog.info('tray_logs_exported', { target: written });
  await notifyDesktop(TITLE, `Logs exportados: ${written}`);
}

async function copyDiagnostic(): Promise<void> {
  const text = await invoke<string>('get_diagnostic_snippet', { ctx: diagnosticContext() });
  await writeClipboardText(text);
  appLog.info('tray_logs_diagnostic_copied');
  await notifyDesktop(TITLE, 'Diagnóstico copiado para a área de transferência');
}

async function clearLogs(): Promise<void> {
  const go = await askDialog(CLEAR_QUESTION, {
    title: 'Limpar logs',
    kind: 'warning',
    okLabel: 'Limpar',
    cancelLabel: 'Cancelar',
  });
  if (!go) return;
  const count = await invoke<number>('clear_logs');
  appLog.info('logs_cleared_by_user', { files_cleared: count });
  await notifyDesktop(TITLE, `Logs limpos (${count} arquivo(s))`);
}

async function setLevel(level: 'info' | 'debug' | 'trace'): Promise<void> {
  if (level !== 'info') {
    const upper = level.toUpperCase() as 'DEBUG' | 'TRACE';
    const go = await askDialog(levelQuestion(upper), {
      title: `Ativar nível ${upper}`,
      kind: 'warning',
      okLabel: 'Ativar',
      cancelLabel: 'Cancelar',
    });
    if (!go) return;
  }
  await invoke('set_log_level', { level });
  appLog.info('log_level_changed', { level });
  await notifyDesktop(TITLE, level === 'info' ? 'Nível de log: Info' : `Nível de log: ${level}`);
}

async function openFolder(): Promise<void> {
  await invoke('open_logs_folder');
  appLog.info('tray_logs_open_folder');
}

const ACTIONS: Record<string, () => Promise<void>> = {
  'logs:open-folder': openFolder,
  'logs:export-zip': exportZip,
  'logs:copy-diagnostic': copyDiagnostic,
  'logs:clear': clearLogs,
  'logs:level:info': () => setLevel('info'),
  'logs:level:debug': () => setLevel('debug'),
  'logs:level:trace': () => setLevel('trace'),
};

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  try {
    return String(error);
  } catch {
    return Object.prototype.toString.call(error);
  }
}

/** Runs the action of one tray item; never rejects. Unknown ids do nothing. */
export async function runTrayLogsAction(id: unknown): Promise<void> {
  if (typeof id !== 'string' || !Object.prototype.hasOwnProperty.call(ACTIONS, id)) return;
  try {
    await ACTIONS[id]();
  } catch (e) {
    appLog.error('tray_logs_action_failed', { action: id, message: messageOf(e) });
    try {
      await notifyDesktop(TITLE, TRAY_LOGS_FAILED_TEXT);
    } catch {
      // The line above is in the log; there is nothing more to tell the user with.
    }
  }
}

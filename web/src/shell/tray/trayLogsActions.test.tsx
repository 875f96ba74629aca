import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installHostStub } from '../../test/hostStub';

interface Options {
  label?: string;
  /** Answers of the save dialog and of the questions, in order. */
  save?: Array<string | null>;
  ask?: boolean[];
  permission?: { granted: boolean; request?: string };
  failing?: Record<string, string>;
  results?: Record<string, unknown>;
}

/** A fresh window: its own module graph, host stand-in and scripted dialogs. */
async function openWindow(o: Options = {}) {
  vi.resetModules();
  localStorage.clear();
  const host = await import('../../core/host/index');
  const stub = installHostStub(o.label ?? 'main', host.setHostTransport);
  const t = stub.transport;
  const save = [...(o.save ?? [])];
  const ask = [...(o.ask ?? [])];
  const trail: string[] = [];
  const questions: Record<string, unknown>[] = [];
  const notes: string[] = [];
  t.handle('plugin:dialog|save', (args) => {
    trail.push('save');
    questions.push(args);
    return save.shift() ?? null;
  });
  t.handle('plugin:dialog|ask', (args) => {
    trail.push('ask');
    questions.push(args);
    return ask.shift() ?? false;
  });
  t.handle('plugin:notification|is_permission_granted', () => o.permission?.granted ?? true);
  t.handle('plugin:notification|request_permission', () => o.permission?.request ?? 'granted');
  t.handle('plugin:notification|notify', (args) => {
    notes.push(`${String(args.title)}: ${String(args.body)}`);
    return null;
  });
  for (const command of [
    'export_logs_zip',
    'get_diagnostic_snippet',
    'clear_logs',
    'set_log_level',
    'open_logs_folder',
  ]) {
    t.handle(command, (args) => {
      trail.push(command);
      if (o.failing?.[command]) throw new host.HostCallError(o.failing[command]);
      if (command === 'export_logs_zip') return o.results?.[command] ?? args.targetPath;
      return o.results?.[command] ?? null;
    });
  }
  const actions = await import('./trayLogsActions');
  const log = await import('../../core/log/appLog');
  const session = await import('../../session/sessionStore');
  const commands = () => t.calls.filter((c) => !c.name.startsWith('plugin:'));
  return { ...actions, log, session, stub, t, trail, questions, notes, commands };
}

describe('tray log actions', () => {
  it('export: the save dialog first, then the warning; either refusal ends it without a trace', async () => {
    const w = await openWindow({
      save: [null, '/home/ana/logs.zip', '/home/ana/logs.zip'],
      ask: [false, true],
    });
    vi.useFakeTimers({ now: Date.UTC(2026, 2, 5, 14, 7, 9, 500), toFake: ['Date'] });
    await w.runTrayLogsAction('logs:export-zip');
    vi.useRealTimers();
    expect(w.trail).toEqual(['save']);
    expect(w.questions[0]).toEqual({
      title: 'Exportar logs do Quilmo',
      defaultPath: 'quilmo-logs-2026-03-05T14-07-09.zip',
      filters: [{ name: 'Zip', extensions: ['zip'] }],
    });

    await w.runTrayLogsAction('logs:export-zip');
    expect(w.trail).toEqual(['save', 'save', 'ask']);
    expect(w.questions[2]).toEqual({
      message:
        'O arquivo conterá histórico de erros e ações do app (sem senhas/tokens).\nCompartilhe apenas com o suporte da Tolm.\n\nContinuar?',
      title: 'Exportar logs',
      kind: 'warning',
      okLabel: 'Exportar',
      cancelLabel: 'Cancelar',
    });
    expect(w.notes).toEqual([]);
    expect(w.stub.lines).toEqual([]);

    await w.runTrayLogsAction('logs:export-zip');
    expect(w.commands().map((c) => [c.name, c.args])).toEqual([
      ['export_logs_zip', { targetPath: '/home/ana/logs.zip' }],
    ]);
    expect(w.stub.find('tray_logs_exported')[0].message).toBe(
      'tray_logs_exported {"target":"/home/ana/logs.zip"}',
    );
    expect(w.notes).toEqual(['Quilmo: Logs exportados: /home/ana/logs.zip']);
  });

  it('an export from a log file that could not be written says so, not "Logs exportados"', async () => {
    const said =
      'Logs exportados, mas incompletos: o arquivo de log não está sendo gravado desde 05/03 14:07:09 (sem espaço em disco); 3 linhas perdidas até agora (/x/logs.zip)';
    const w = await openWindow({ save: ['/x/logs.zip'], ask: [true], failing: { export_logs_zip: said } });
    await w.runTrayLogsAction('logs:export-zip');
    expect(w.notes).toEqual([`Quilmo: ${said}`]);
    expect(w.stub.find('tray_logs_exported_incomplete')).toHaveLength(1);
    expect(w.stub.find('tray_logs_action_failed')).toEqual([]);
  });

  it('a failing host command is logged with its text and reported in general terms', async () => {
    const w = await openWindow({
      save: ['/x/logs.zip'],
      ask: [true],
      failing: { export_logs_zip: 'No log files to export', open_logs_folder: 'failed to open folder: gone' },
    });
    await w.runTrayLogsAction('logs:export-zip');
    await w.runTrayLogsAction('logs:open-folder');
    const failed = w.stub.find('tray_logs_action_failed');
    expect(failed.map((l) => [l.level, l.message])).toEqual([
      [5, 'tray_logs_action_failed {"action":"logs:export-zip","message":"No log files to export"}'],
      [5, 'tray_logs_action_failed {"action":"logs:open-folder","message":"failed to open folder: gone"}'],
    ]);
    expect(w.notes).toEqual([
      'Quilmo: Falha ao executar ação de logs — veja o arquivo de log',
      'Quilmo: Falha ao executar ação de logs — veja o arquivo de log',
    ]);
  });

  it('clear and the verbose levels ask first; info does not', async () => {
    const w = await openWindow({ ask: [true, false, true], results: { clear_logs: 3 } });
    await w.runTrayLogsAction('logs:clear');
    await w.runTrayLogsAction('logs:level:debug');
    await w.runTrayLogsAction('logs:level:trace');
    await w.runTrayLogsAction('logs:level:info');
    expect(w.questions.map((q) => [q.title, q.okLabel])).toEqual([
      ['Limpar logs', 'Limpar'],
      ['Ativar nível DEBUG', 'Ativar'],
      ['Ativar nível TRACE', 'Ativar'],
    ]);
    expect(w.questions[2].message).toBe(
      'Nível TRACE grava mais detalhes técnicos no arquivo de log.\nUse só durante troubleshoot — ele volta para Info ao reiniciar o app.\n\nContinuar?',
    );
    expect(w.questions[0].message).toBe(
      'Apagar todos os logs gravados? Útil pra começar um teste em arquivo limpo.\n\nEsta ação não afeta a configuração nem desconecta nada.',
    );
    expect(w.commands().map((c) => [c.name, c.args])).toEqual([
      ['clear_logs', {}],
      ['set_log_level', { level: 'trace' }],
      ['set_log_level', { level: 'info' }],
    ]);
    expect(w.stub.lines.map((l) => l.message)).toEqual([
      'logs_cleared_by_user {"files_cleared":3}',
      'log_level_changed {"level":"trace"}',
      'log_level_changed {"level":"info"}',
    ]);
    expect(w.notes).toEqual([
      'Quilmo: Logs limpos (3 arquivo(s))',
      'Quilmo: Nível de log: trace',
      'Quilmo: Nível de log: Info',
    ]);
  });

  it('copies the diagnostics built from the session and the last error line', async () => {
    const w = await openWindow({ results: { get_diagnostic_snippet: 'Quilmo Desktop 3.43.2\n...' } });
    const clipboard: unknown[] = [];
    w.t.handle('plugin:clipboard|write_text', (args) => clipboard.push(args));
    w.session.useSessionStore.setState({
      apiBaseUrl: 'https://pbx.example',
      userEmail: '',
      sipExtension: '2001',
    });

    await w.runTrayLogsAction('logs:copy-diagnostic');
    expect(w.commands()[0].args).toEqual({
      ctx: {
        api_base_url: 'https://pbx.example',
        user_email: null,
        extension: '2001',
        identity_id: null,
        last_error: null,
      },
    });
    expect(clipboard).toEqual([{ text: 'Quilmo Desktop 3.43.2\n...' }]);
    expect(w.notes).toEqual(['Quilmo: Diagnóstico copiado para a área de transferência']);
    expect(w.stub.find('tray_logs_diagnostic_copied')).toHaveLength(1);

    w.log.appLog.error('sip_register_failed', { code: 403 });
    await w.runTrayLogsAction('logs:copy-diagnostic');
    const lastError = (w.commands()[1].args.ctx as { last_error: string }).last_error;
    expect(lastError).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z sip_register_failed \{"code":403\}$/);
  });

  it('without permission for notifications the actions still run, and the permission is asked once', async () => {
    const w = await openWindow({ permission: { granted: false, request: 'denied' } });
    await w.runTrayLogsAction('logs:level:info');
    await w.runTrayLogsAction('logs:level:info');
    expect(w.commands()).toHaveLength(2);
    expect(w.notes).toEqual([]);
    const asks = w.t.calls.filter((c) => c.name.startsWith('plugin:notification'));
    expect(asks.map((c) => c.name)).toEqual([
      'plugin:notification|is_permission_granted',
      'plugin:notification|request_permission',
    ]);
    expect(w.stub.find('tray_logs_action_failed')).toHaveLength(0);

    const granted = await openWindow({ permission: { granted: false, request: 'granted' } });
    await granted.runTrayLogsAction('logs:level:info');
    expect(granted.notes).toEqual(['Quilmo: Nível de log: Info']);
  });

  it('ignores ids it does not know', async () => {
    const w = await openWindow();
    for (const id of ['logs:level:warn', 'logs:open', 42, null]) await w.runTrayLogsAction(id);
    expect(w.t.calls.filter((c) => c.name !== 'plugin:log|log')).toEqual([]);
    expect(w.stub.lines).toEqual([]);
  });
});

describe('TrayLogsActionHandler', () => {
  it('acts on the host event in the main window only, until it unmounts', async () => {
    for (const label of ['main', 'toast-call']) {
      const w = await openWindow({ label });
      const { TrayLogsActionHandler } = await import('./TrayLogsActionHandler');
      const view = render(<TrayLogsActionHandler />);
      await act(async () => {
        w.t.emitFromHost('tray-logs-action', 'logs:level:info');
        await new Promise((r) => setTimeout(r, 0));
      });
      expect(w.commands().length).toBe(label === 'main' ? 1 : 0);
      view.unmount();
      await act(async () => {
        w.t.emitFromHost('tray-logs-action', 'logs:level:info');
        await new Promise((r) => setTimeout(r, 0));
      });
      expect(w.commands().length).toBe(label === 'main' ? 1 : 0);
    }
  });
});

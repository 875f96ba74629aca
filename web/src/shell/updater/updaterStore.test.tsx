import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import type { BrowserTransport } from '../../core/host/browserTransport';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { installHostStub } from '../../test/hostStub';
import { UPDATE_FAILURE_KEY } from './updateFailure';
import { UpdateDialog } from './UpdateDialog';
import { resetUpdaterForTests, useUpdaterStore } from './updaterStore';
import { UPDATE_CHECK_TEXTS, UPDATE_TEXTS } from './updateTexts';

type Step = ['Started', number | null] | ['Progress', number] | ['Finished'];

interface Script {
  offer?: { version: string; mandatory?: boolean; body?: string } | null;
  checkError?: string;
  steps?: Step[];
  downloadError?: string;
  installError?: string;
  restartError?: string;
}

function fakeUpdater(t: BrowserTransport, script: Script) {
  const seen = {
    checks: [] as Record<string, unknown>[],
    installs: 0,
    restarts: 0,
    progress: [] as number[],
  };
  let rid = 0;
  t.handle('plugin:updater|check', (args) => {
    seen.checks.push(args);
    if (script.checkError) throw new Error(script.checkError);
    if (!script.offer) return null;
    rid += 1;
    const { version, mandatory, body = '' } = script.offer;
    return { rid, version, currentVersion: '3.43.2', date: null, body, rawJson: { version, mandatory } };
  });
  t.handle('plugin:updater|download', (args, tr) => {
    for (const step of script.steps ?? [['Started', 10], ['Progress', 10], ['Finished']]) {
      const data =
        step[0] === 'Started'
          ? { contentLength: step[1] }
          : step[0] === 'Progress'
            ? { chunkLength: step[1] }
            : null;
      tr.emitFromHost('updater-download-progress', { rid: args.rid, event: step[0], data });
      seen.progress.push(useUpdaterStore.getState().progress);
    }
    if (script.downloadError) throw new Error(script.downloadError);
    return null;
  });
  t.handle('plugin:updater|install', () => {
    seen.installs += 1;
    if (script.installError) throw new Error(script.installError);
    return null;
  });
  t.handle('plugin:process|restart', () => {
    seen.restarts += 1;
    if (script.restartError) throw new Error(script.restartError);
    return null;
  });
  return seen;
}

const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

let host: ReturnType<typeof installHostStub>;

beforeEach(() => {
  localStorage.clear();
  host = installHostStub();
  resetUpdaterForTests();
  usePhoneStore.setState({ callState: 'idle' });
  useSessionStore.setState({ updateChannel: 'stable' });
});
afterEach(() => resetUpdaterForTests());

describe('checking', () => {
  it('asks with the session’s channel and the time limit, and reports what it found', async () => {
    const seen = fakeUpdater(host.transport, {
      offer: { version: '3.44.0', mandatory: true, body: 'Novidades' },
    });
    useSessionStore.setState({ updateChannel: 'beta' });
    await useUpdaterStore.getState().check(true);
    expect(seen.checks[0]).toEqual({ headers: { 'X-Quilmo-Channel': 'beta' }, timeout: 15000 });
    expect(useUpdaterStore.getState()).toMatchObject({
      status: 'available',
      version: '3.44.0',
      notes: 'Novidades',
      mandatory: true,
      progress: 0,
    });
    expect(host.find('update_check')[0].message).toBe(
      'update_check {"result":"available","version":"3.44.0","mandatory":true,"manual":true}',
    );

    // After a sign-out the channel is back to stable.
    useSessionStore.setState({ updateChannel: 'stable' });
    await useUpdaterStore.getState().check();
    expect(seen.checks[1].headers).toEqual({ 'X-Quilmo-Channel': 'stable' });
  });

  it('tells up to date from a failure, and ignores a check while one is busy', async () => {
    fakeUpdater(host.transport, { offer: null });
    await useUpdaterStore.getState().check();
    expect(useUpdaterStore.getState()).toMatchObject({ status: 'uptodate', version: null, error: null });
    expect(useUpdaterStore.getState().lastCheckedAt).not.toBeNull();

    // The user reads why in Portuguese; the plug-in's own text is for the log.
    for (const [message, text] of [
      ['update check timed out after 15000 ms', UPDATE_CHECK_TEXTS.timeout],
      ['update check failed: the server answered HTTP 503', UPDATE_CHECK_TEXTS.refused],
      [
        'update check failed: SSL handshake failed: The certificate is self-signed, and untrusted',
        UPDATE_CHECK_TEXTS.unreachable,
      ],
      ['update check failed: Connection refused', UPDATE_CHECK_TEXTS.unreachable],
    ]) {
      resetUpdaterForTests();
      host.lines.length = 0;
      fakeUpdater(host.transport, { checkError: message });
      await useUpdaterStore.getState().check();
      expect(useUpdaterStore.getState()).toMatchObject({ status: 'error', error: text, lastCheckedAt: null });
      const logged = host.find('update_check_failed');
      expect(logged[0].level).toBe(4);
      expect(JSON.parse(logged[0].message.slice('update_check_failed '.length)).error).toBe(message);
    }

    const seen = fakeUpdater(host.transport, { offer: { version: '3.44.0' } });
    useUpdaterStore.setState({ status: 'downloading' });
    await useUpdaterStore.getState().check();
    expect(seen.checks).toHaveLength(0);
  });
});

describe('download progress', () => {
  it('stops at 99 % until the download is finished', async () => {
    const seen = fakeUpdater(host.transport, {
      offer: { version: '3.44.0' },
      steps: [['Started', 1000], ['Progress', 500], ['Progress', 499], ['Progress', 1], ['Finished']],
    });
    await useUpdaterStore.getState().check();
    await useUpdaterStore.getState().install();
    expect(seen.progress).toEqual([0, 50, 99, 99, 100]);
    expect(seen.installs).toBe(1);
    expect(seen.restarts).toBe(1);
    expect(host.find('update_installed')).toHaveLength(1);
  });

  it('stays at 0 % without a content length', async () => {
    const seen = fakeUpdater(host.transport, {
      offer: { version: '3.44.0' },
      steps: [['Started', null], ['Progress', 4000], ['Progress', 4000], ['Finished']],
    });
    await useUpdaterStore.getState().check();
    await useUpdaterStore.getState().install();
    expect(seen.progress).toEqual([0, 0, 0, 100]);
  });
});

describe('failed installations', () => {
  it('keeps the offer after a broken download or a refused signature, and tries again', async () => {
    const script: Script = {
      offer: { version: '3.44.0' },
      steps: [
        ['Started', 100],
        ['Progress', 40],
      ],
      downloadError: 'download failed: the connection ended after 40 of 100 bytes',
    };
    const seen = fakeUpdater(host.transport, script);
    await useUpdaterStore.getState().check();
    await useUpdaterStore.getState().install();
    expect(useUpdaterStore.getState()).toMatchObject({
      status: 'available',
      error: UPDATE_TEXTS.download,
      installFailed: true,
      progress: 0,
    });
    expect(seen.restarts).toBe(0);

    script.steps = undefined;
    script.downloadError = undefined;
    script.installError = 'update signature does not match the downloaded file';
    await useUpdaterStore.getState().install();
    expect(useUpdaterStore.getState()).toMatchObject({ status: 'available', error: UPDATE_TEXTS.signature });
    const failed = host.find('update_install_failed');
    expect(failed.map((l) => l.level)).toEqual([5, 5]);
    expect(failed[1].message).toContain('"kind":"signature"');
    expect(seen.restarts).toBe(0);
    expect(localStorage.getItem(UPDATE_FAILURE_KEY)).toBeNull();
  });

  it('relaunches after a refused elevation, and the next process explains it', async () => {
    const seen = fakeUpdater(host.transport, {
      offer: { version: '3.44.0' },
      installError: 'failed to start the installer: The operation was canceled by the user. (os error 1223)',
    });
    await useUpdaterStore.getState().check();
    await useUpdaterStore.getState().install();
    expect(seen.restarts).toBe(1);
    expect(JSON.parse(localStorage.getItem(UPDATE_FAILURE_KEY)!)).toMatchObject({
      version: '3.44.0',
      kind: 'cancelled',
    });

    // The new process starts idle; its first check finds the same version.
    resetUpdaterForTests();
    await useUpdaterStore.getState().check();
    expect(useUpdaterStore.getState()).toMatchObject({
      notice: UPDATE_TEXTS.noticeCancelled,
      noticeDetail: 'failed to start the installer: The operation was canceled by the user. (os error 1223)',
    });
    expect(host.find('update_failure_noted')[0].message).toBe(
      'update_failure_noted {"version":"3.44.0","kind":"cancelled"}',
    );
  });

  it('offers only a restart once a relaunch failed', async () => {
    const seen = fakeUpdater(host.transport, {
      offer: { version: '3.44.0' },
      installError: 'resource id 1 is invalid',
      restartError: 'failed to relaunch: no such file',
    });
    await useUpdaterStore.getState().check();
    await useUpdaterStore.getState().install();
    expect(useUpdaterStore.getState()).toMatchObject({
      status: 'available',
      error: UPDATE_TEXTS.restartNeeded,
      installFailed: true,
      mustRestart: true,
    });
    expect(host.find('update_restart_failed')[0].level).toBe(5);
    await useUpdaterStore.getState().install();
    await useUpdaterStore.getState().check();
    expect(seen.installs).toBe(1);
    expect(seen.checks).toHaveLength(1);
  });
});

describe('the phone', () => {
  it('holds the installation and the relaunch back until a call that started meanwhile has ended', async () => {
    const seen = fakeUpdater(host.transport, { offer: { version: '3.44.0' } });
    await useUpdaterStore.getState().check();
    host.transport.handle('plugin:updater|download', (args, tr) => {
      usePhoneStore.setState({ callState: 'ringing' });
      tr.emitFromHost('updater-download-progress', { rid: args.rid, event: 'Finished', data: null });
      return null;
    });
    const done = useUpdaterStore.getState().install();
    await settle();
    expect(useUpdaterStore.getState().status).toBe('installing');
    expect(seen.installs).toBe(0);
    expect(seen.restarts).toBe(0);
    usePhoneStore.setState({ callState: 'connected' });
    await settle();
    expect(seen.restarts).toBe(0);
    usePhoneStore.setState({ callState: 'idle' });
    await done;
    expect(seen.installs).toBe(1);
    expect(seen.restarts).toBe(1);
  });
});

describe('UpdateDialog', () => {
  it('waits for the phone, can be put aside until the next check, and shows the remembered failure', async () => {
    fakeUpdater(host.transport, { offer: { version: '3.44.0', body: 'Linha 1\nLinha 2' } });
    localStorage.setItem(
      UPDATE_FAILURE_KEY,
      JSON.stringify({
        version: '3.44.0',
        kind: 'stale',
        detail: 'resource id 4 is invalid',
        at: Date.now(),
      }),
    );
    usePhoneStore.setState({ callState: 'connected' });
    const { container } = render(<UpdateDialog />);
    await act(() => useUpdaterStore.getState().check());
    expect(container.querySelector('[data-update="dialog"]')).toBeNull();

    act(() => usePhoneStore.setState({ callState: 'idle' }));
    expect(screen.getByText('Atualização disponível')).toBeInTheDocument();
    expect(screen.getByText(/Quilmo Desktop 3\.44\.0/)).toHaveTextContent(
      'Quilmo Desktop 3.44.0 (você está na 3.43.2)',
    );
    expect(container.querySelector('[data-update="notice"]')).toHaveTextContent(
      `${UPDATE_TEXTS.noticeStale}Detalhe para o suporte: resource id 4 is invalid`,
    );

    act(() => (container.querySelector('[data-update="later"]') as HTMLElement).click());
    expect(container.querySelector('[data-update="dialog"]')).toBeNull();
    expect(host.find('update_snoozed')[0].message).toBe('update_snoozed {"version":"3.44.0"}');

    await act(() => useUpdaterStore.getState().check(true));
    expect(container.querySelector('[data-update="dialog"]')).not.toBeNull();
    expect(localStorage.getItem(UPDATE_FAILURE_KEY)).toBeNull();
  });

  it('cannot put a mandatory update aside, and shows the download as it runs', async () => {
    fakeUpdater(host.transport, { offer: { version: '3.44.0', mandatory: true } });
    const { container } = render(<UpdateDialog />);
    await act(() => useUpdaterStore.getState().check());
    expect(
      screen.getByText('Esta atualização é obrigatória para continuar usando o aplicativo.'),
    ).toBeInTheDocument();
    expect(container.querySelector('[data-update="later"]')).toBeNull();
    expect(screen.queryByTitle('Depois')).toBeNull();

    act(() => useUpdaterStore.setState({ status: 'downloading', progress: 42 }));
    expect(container.querySelector('[data-update="progress"]')).toHaveTextContent('Baixando... 42%');
    expect(container.querySelector('[data-update="install"]')).toBeNull();
    act(() => useUpdaterStore.setState({ status: 'installing', progress: 100 }));
    expect(container.querySelector('[data-update="progress"]')).toHaveTextContent(
      'Instalando — o aplicativo será reiniciado.',
    );

    act(() =>
      useUpdaterStore.setState({
        status: 'available',
        mustRestart: true,
        installFailed: true,
        error: UPDATE_TEXTS.restartNeeded,
      }),
    );
    expect(container.querySelector('[data-update="error"]')).toHaveTextContent(UPDATE_TEXTS.restartNeeded);
    expect(container.querySelector('[data-update="restart"]')).toHaveTextContent('Reiniciar o Quilmo');
    expect(container.querySelector('[data-update="install"]')).toBeNull();
  });
});

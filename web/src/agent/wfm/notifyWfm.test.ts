import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installHostStub } from '../../test/hostStub';
import { notifyWfm } from './notifyWfm';

const toast = vi.hoisted(() => vi.fn());
vi.mock('../../phone/toast/toastWindows', () => ({ showToastWindow: toast }));

let host: ReturnType<typeof installHostStub>;
const shown = () =>
  host.transport.calls.filter((c) => c.name === 'plugin:notification|notify').map((c) => c.args);

beforeEach(() => {
  host = installHostStub();
  toast.mockReset();
});
afterEach(() => vi.unstubAllGlobals());

describe('notifyWfm', () => {
  it.each([
    ['granted by the web view', { permission: 'granted' }, undefined, true],
    [
      'undecided, the host allows',
      { permission: 'default', requestPermission: async () => 'denied' },
      true,
      true,
    ],
    [
      'undecided, the host refuses, the request grants',
      { permission: 'default', requestPermission: async () => 'granted' },
      false,
      true,
    ],
    [
      'denied, the request refuses',
      { permission: 'denied', requestPermission: async () => 'denied' },
      undefined,
      false,
    ],
  ])('%s', async (_name, web, hostAnswer, notified) => {
    vi.stubGlobal('Notification', web);
    host.transport.handle('plugin:notification|is_permission_granted', () => hostAnswer ?? false);
    await notifyWfm('Intervalo em 5 min', 'Seu intervalo começa às 15:00.');
    expect(toast).toHaveBeenCalledWith({
      title: 'Intervalo em 5 min',
      body: 'Seu intervalo começa às 15:00.',
      type: 'wfm',
    });
    expect(shown()).toEqual(
      notified ? [{ title: 'Quilmo — Intervalo em 5 min', body: 'Seu intervalo começa às 15:00.' }] : [],
    );
  });

  it('a failing notification is logged, never thrown', async () => {
    vi.stubGlobal('Notification', { permission: 'granted' });
    host.transport.handle('plugin:notification|notify', () => {
      throw new Error('sem serviço');
    });
    await expect(notifyWfm('Alerta da escala', '')).resolves.toBeUndefined();
    expect(host.find('wfm_notification_failed')[0].message).toContain('sem serviço');
  });
});

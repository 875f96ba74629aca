import { afterEach, describe, expect, it, vi } from 'vitest';
import { BrowserTransport } from './browserTransport';
import { emit, invoke, listen, pluginCall, setHostTransport } from './index';

describe('host seam over the browser stand-in', () => {
  afterEach(() => setHostTransport(new BrowserTransport('main')));

  it('records calls and answers scripted ones', async () => {
    const t = new BrowserTransport('main');
    setHostTransport(t);
    t.handle('get_diagnostic_snippet', (args) => `ctx=${JSON.stringify(args.ctx)}`);
    await expect(invoke('get_diagnostic_snippet', { ctx: { a: 1 } })).resolves.toBe('ctx={"a":1}');
    await expect(invoke('take_pending_deep_links')).resolves.toEqual([]);
    t.handle('export_logs_zip', () => {
      throw new Error('Falha ao exportar: disco cheio');
    });
    await expect(invoke('export_logs_zip', { targetPath: '/tmp/x.zip' })).rejects.toThrow('disco cheio');
    await pluginCall('clipboard', 'write_text', { text: 'a' }).catch(() => undefined);
    expect(t.calls.map((c) => c.name)).toEqual([
      'get_diagnostic_snippet',
      'take_pending_deep_links',
      'export_logs_zip',
      'plugin:clipboard|write_text',
    ]);
  });

  it('delivers emitted events to listeners by exact name, with the emitting window', async () => {
    const t = new BrowserTransport('toast-call');
    setHostTransport(t);
    const heard = vi.fn();
    const other = vi.fn();
    const stop = listen('call-accepted', heard);
    listen('call-accepted-2', other);
    await emit('call-accepted', { id: 7 });
    t.emitFromHost('call-accepted', null);
    stop();
    await emit('call-accepted', { id: 8 });
    expect(heard.mock.calls.map(([e]) => [e.payload, e.source])).toEqual([
      [{ id: 7 }, 'toast-call'],
      [null, null],
    ]);
    expect(other).not.toHaveBeenCalled();
  });
});

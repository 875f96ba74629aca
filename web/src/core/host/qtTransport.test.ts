import { afterEach, describe, expect, it, vi } from 'vitest';
import { createQtTransport } from './qtTransport';

type Connect = (json: string) => void;

/** A web channel whose bridge object records requests and lets the test answer them. */
function fakeChannel() {
  const sent: string[] = [];
  let onReply: Connect = () => undefined;
  const bridge = {
    call: (request: string) => sent.push(request),
    reply: { connect: (cb: Connect) => (onReply = cb) },
    event: { connect: () => undefined },
  };
  window.qt = { webChannelTransport: {} };
  window.QWebChannel = class {
    constructor(_t: unknown, ready: (c: { objects: { qlmBridge: typeof bridge } }) => void) {
      ready({ objects: { qlmBridge: bridge } });
    }
  } as unknown as typeof window.QWebChannel;
  return { sent, reply: (json: string) => onReply(json) };
}

describe('the Qt web channel transport', () => {
  afterEach(() => {
    delete window.qt;
    delete window.QWebChannel;
  });

  it('rejects at once, sending nothing, when the arguments cannot be written as JSON', async () => {
    const channel = fakeChannel();
    const t = createQtTransport();
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    const cases: Array<Record<string, unknown>> = [cyclic, { n: BigInt(1) }];
    for (const args of cases) {
      await expect(t.call('get_log_level', args)).rejects.toThrow(/invalid arguments for get_log_level/);
    }
    await Promise.resolve();
    expect(channel.sent).toEqual([]);
  });

  it('refuses such a call to its caller alone while an earlier call still waits for the bridge', async () => {
    let ready: () => void = () => undefined;
    window.qt = { webChannelTransport: {} };
    window.QWebChannel = class {
      constructor(_t: unknown, onReady: (c: { objects: { qlmBridge: unknown } }) => void) {
        const bridge = {
          call: () => undefined,
          reply: { connect: () => undefined },
          event: { connect: () => undefined },
        };
        ready = () => onReady({ objects: { qlmBridge: bridge } });
      }
    } as unknown as typeof window.QWebChannel;
    const unhandled: unknown[] = [];
    const hear = (reason: unknown) => unhandled.push(reason);
    process.on('unhandledRejection', hear);
    try {
      const t = createQtTransport();
      void t.call('get_log_level', {});
      const cyclic: Record<string, unknown> = {};
      cyclic.self = cyclic;
      const refused = t.call('get_log_level', cyclic);
      await new Promise((r) => setTimeout(r, 20));
      ready();
      await expect(refused).rejects.toThrow(/invalid arguments for get_log_level/);
      await new Promise((r) => setTimeout(r, 20));
      expect(unhandled).toEqual([]);
    } finally {
      process.off('unhandledRejection', hear);
    }
  });

  it('answers each call by its id, values and error texts alike', async () => {
    const channel = fakeChannel();
    const t = createQtTransport();
    const first = t.call('get_log_level', {});
    const second = t.call('nope', { a: 1 });
    await vi.waitFor(() => expect(channel.sent).toHaveLength(2));
    const ids = channel.sent.map((s) => (JSON.parse(s) as { id: number }).id);
    expect(JSON.parse(channel.sent[1])).toEqual({ id: ids[1], name: 'nope', args: { a: 1 } });
    channel.reply(JSON.stringify({ id: ids[1], ok: false, error: 'Command nope not found' }));
    channel.reply(JSON.stringify({ id: ids[0], ok: true, value: 'info' }));
    await expect(first).resolves.toBe('info');
    await expect(second).rejects.toThrow('Command nope not found');
  });

  it('carries bytes as Base64 both ways and keeps the calls in their order while a file is encoded', async () => {
    const channel = fakeChannel();
    const t = createQtTransport();
    // More than one slice of the encoder, with every byte value and a length that needs padding.
    const big = new Uint8Array(3 * 1024 * 1024 + 2);
    for (let i = 0; i < big.length; i++) big[i] = (i * 31 + (i >> 11)) & 0xff;
    const write = t.call('plugin:fs|write_file', { path: '/home/ana/r.pdf', data: big });
    const after = t.call('get_log_level', {});
    // Waits as long as a loaded machine needs; nothing here is about speed.
    await vi.waitFor(() => expect(channel.sent).toHaveLength(2), { timeout: 60000 });
    const sent = channel.sent.map((s) => JSON.parse(s) as { id: number; name: string; args: unknown });
    expect(sent.map((s) => s.name)).toEqual(['plugin:fs|write_file', 'get_log_level']);
    expect(sent[0].args).toEqual({
      path: '/home/ana/r.pdf',
      data: { $bytes: Buffer.from(big).toString('base64') },
    });
    channel.reply(
      JSON.stringify({ id: sent[1].id, ok: true, value: { file: { $bytes: 'AAH/' }, other: { $bytes: 1 } } }),
    );
    channel.reply(
      JSON.stringify({ id: sent[0].id, ok: false, error: 'failed to write: No space left on device' }),
    );
    await expect(after).resolves.toEqual({ file: new Uint8Array([0, 1, 255]), other: { $bytes: 1 } });
    await expect(write).rejects.toThrow('No space left on device');
  });
});

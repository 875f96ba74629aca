import { afterEach, describe, expect, it } from 'vitest';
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

  it('answers each call by its id, values and error texts alike', async () => {
    const channel = fakeChannel();
    const t = createQtTransport();
    const first = t.call('get_log_level', {});
    const second = t.call('nope', { a: 1 });
    await Promise.resolve();
    await Promise.resolve();
    const ids = channel.sent.map((s) => (JSON.parse(s) as { id: number }).id);
    expect(JSON.parse(channel.sent[1])).toEqual({ id: ids[1], name: 'nope', args: { a: 1 } });
    channel.reply(JSON.stringify({ id: ids[1], ok: false, error: 'Command nope not found' }));
    channel.reply(JSON.stringify({ id: ids[0], ok: true, value: 'info' }));
    await expect(first).resolves.toBe('info');
    await expect(second).rejects.toThrow('Command nope not found');
  });
});

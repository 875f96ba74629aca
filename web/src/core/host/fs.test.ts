import { afterEach, describe, expect, it, vi } from 'vitest';
import { WRITE_PIECE, writeFile } from './fs';
import { HostCallError, setHostTransport, type HostTransport } from './index';

interface Call {
  name: string;
  args: Record<string, unknown>;
}

/**
 * A host that keeps write sessions as the real one does: a session holds its path and length, takes pieces
 * in order, is gone after a failure, and its close puts the file on the "disk" only when it is complete.
 * `refuse` names the piece (by its number from 0) or the step that fails, with the host's text.
 */
function sessionHost(refuse: { piece?: number; open?: string; close?: string; text?: string } = {}) {
  const calls: Call[] = [];
  const disk = new Map<string, Uint8Array>();
  const sessions = new Map<number, { path: string; length: number; parts: Uint8Array[] }>();
  let pieces = 0;
  const fail = (text: string) => {
    throw new HostCallError(text);
  };
  const transport: HostTransport = {
    kind: 'qt',
    windowLabel: 'main',
    call: async (name, args) => {
      calls.push({ name, args });
      await Promise.resolve();
      if (name === 'plugin:fs|write_file') {
        const data = args.data;
        disk.set(
          String(args.path),
          typeof data === 'string' ? new TextEncoder().encode(data) : (data as Uint8Array),
        );
        return null;
      }
      if (name === 'plugin:fs|open') {
        if (refuse.open) fail(refuse.open);
        sessions.set(7, { path: String(args.path), length: Number(args.length), parts: [] });
        return 7;
      }
      const session = sessions.get(Number(args.rid));
      if (!session) return fail(`no file is being written under ${String(args.rid)}`);
      if (name === 'plugin:fs|write') {
        if (pieces++ === refuse.piece) {
          sessions.delete(Number(args.rid));
          fail(refuse.text ?? 'refused');
        }
        session.parts.push((args.data as Uint8Array).slice());
        return null;
      }
      if (name === 'plugin:resources|close') {
        sessions.delete(Number(args.rid));
        const whole = new Uint8Array(session.parts.reduce((n, p) => n + p.length, 0));
        session.parts.reduce((at, p) => (whole.set(p, at), at + p.length), 0);
        if (whole.length !== session.length) fail('incomplete');
        if (refuse.close) fail(refuse.close);
        disk.set(session.path, whole);
        return null;
      }
      return fail(`unexpected ${name}`);
    },
    subscribe: () => () => undefined,
  };
  setHostTransport(transport);
  return { calls, disk, sessions };
}

function pattern(n: number): Uint8Array {
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = (i * 131 + (i >> 8)) & 0xff;
  return out;
}

// Whole files compared at once: an element-wise comparison of megabytes takes the test's whole time.
const same = (a: Uint8Array | undefined, b: Uint8Array) => !!a && Buffer.from(a).equals(Buffer.from(b));

const PATH = '/home/ana/Downloads/relatorio.pdf';

describe('writeFile', () => {
  afterEach(() => vi.restoreAllMocks());

  it('sends a file of one piece or less in one call, as given', async () => {
    const host = sessionHost();
    const cases: Array<Uint8Array | string> = [
      new Uint8Array(0),
      pattern(WRITE_PIECE),
      '\ufeff"Fila";"Atendidas"',
    ];
    for (const data of cases) await writeFile(PATH, data);
    expect(host.calls.map((c) => c.name)).toEqual(Array(3).fill('plugin:fs|write_file'));
    host.calls.forEach((c, i) => {
      expect(c.args.path).toBe(PATH);
      expect(c.args.data).toBe(cases[i]);
    });
  });

  it('sends a larger file in pieces of a session opened for its path and length, then closes it', async () => {
    // Bytes and text alike; lengths that end on a piece's edge and just past it.
    const cases: Array<Uint8Array | string> = [
      pattern(3 * WRITE_PIECE),
      pattern(7 * WRITE_PIECE + 1),
      'ç'.repeat(WRITE_PIECE),
    ];
    for (const data of cases) {
      const host = sessionHost();
      const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
      await writeFile(PATH, data);
      expect(host.calls[0]).toEqual({ name: 'plugin:fs|open', args: { path: PATH, length: bytes.length } });
      const writes = host.calls.slice(1, -1);
      expect(writes.length).toBe(Math.ceil(bytes.length / WRITE_PIECE));
      for (const w of writes) {
        expect(w.name).toBe('plugin:fs|write');
        // A piece names its session, never a path.
        expect(Object.keys(w.args).sort()).toEqual(['data', 'rid']);
        expect((w.args.data as Uint8Array).length).toBeLessThanOrEqual(WRITE_PIECE);
      }
      expect(host.calls.at(-1)).toEqual({ name: 'plugin:resources|close', args: { rid: 7 } });
      expect(same(host.disk.get(PATH), bytes)).toBe(true);
    }
  });

  it("rejects with the host's text when a step is refused, and leaves no file and no session", async () => {
    const full = `failed to write ${PATH}: No space left on device`;
    const cases = [
      { what: 'the first piece', refuse: { piece: 0, text: full } },
      { what: 'a piece in the middle', refuse: { piece: 4, text: full } },
      { what: 'the last piece', refuse: { piece: 7, text: full } },
      { what: 'the open', refuse: { open: `failed to write ${PATH}: Read-only file system` } },
      { what: 'the close', refuse: { close: `failed to write ${PATH}: Input/output error` } },
    ];
    for (const { what, refuse } of cases) {
      const host = sessionHost(refuse);
      const text = refuse.open ?? refuse.close ?? refuse.text;
      await expect(writeFile(PATH, pattern(7 * WRITE_PIECE + 1)), what).rejects.toThrow(text);
      expect(host.disk.has(PATH), what).toBe(false);
      expect(host.sessions.size, what).toBe(0);
      if (refuse.open) expect(host.calls.map((c) => c.name)).toEqual(['plugin:fs|open']);
    }
  });
});

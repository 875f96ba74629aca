import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { createSocket } from 'node:dgram';
import { mkdtempSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, expect, test, type Browser, type BrowserContext, type Page } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './chromium';

// The softphone engine of the built UI in Chromium, against the real SIP server of sip/: two seeded
// accounts register over ws://, call each other with fake microphones, hold, send DTMF and hang up.

const ROOT = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const DOMAIN = '127.0.0.1';
const A = { username: '1090', password: 'sip-1090-Qa1x' };
const B = { username: '1091', password: 'sip-1091-Qb2y' };

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;

async function freeTcpPort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

async function freeUdpPort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const socket = createSocket('udp4');
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', () => {
      const { port } = socket.address();
      socket.close(() => resolve(port));
    });
  });
}

function portOpen(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const sock = connect(port, '127.0.0.1');
    sock.once('connect', () => {
      sock.destroy();
      resolve(true);
    });
    sock.once('error', () => {
      sock.destroy();
      resolve(false);
    });
  });
}

async function waitForPort(port: number, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await portOpen(port))) {
    if (Date.now() > deadline) throw new Error(`port ${port} never opened`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

class SipServer {
  private child: ChildProcess | null = null;
  readonly runtime = mkdtempSync(join(tmpdir(), 'qlm-sip-e2e-'));
  ports = { sip: 0, ws: 0, wss: 0 };
  log = '';

  async pickPorts(): Promise<void> {
    this.ports = { sip: await freeUdpPort(), ws: await freeTcpPort(), wss: await freeTcpPort() };
  }

  async start(): Promise<void> {
    const child = spawn('bash', [join(ROOT, 'sip/start.sh')], {
      env: {
        ...process.env,
        SIP_RUNTIME_DIR: this.runtime,
        SIP_PORT: String(this.ports.sip),
        SIP_WS_PORT: String(this.ports.ws),
        SIP_WSS_PORT: String(this.ports.wss),
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout?.on('data', (d) => (this.log += String(d)));
    child.stderr?.on('data', (d) => (this.log += String(d)));
    this.child = child;
    await waitForPort(this.ports.ws, 15_000);
  }

  async stop(): Promise<void> {
    const child = this.child;
    this.child = null;
    if (!child || child.exitCode !== null) return;
    const exited = new Promise<void>((r) => child.once('exit', () => r()));
    child.kill('SIGTERM');
    await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
    if (child.exitCode === null) child.kill('SIGKILL');
    // The listening socket goes with the last Kamailio process, which may outlive the main one briefly.
    const deadline = Date.now() + 5000;
    while ((await portOpen(this.ports.ws)) && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
  }

  remove(): void {
    rmSync(this.runtime, { recursive: true, force: true });
  }
}

/** What this test reaches of the page: the engine class, its store, and the one phone it made. */
interface PhoneLike {
  connect(): Promise<void>;
  disconnect(): Promise<void>;
  call(n: string): Promise<void>;
  answer(): Promise<void>;
  hangup(): Promise<void>;
  hold(): Promise<void>;
  unhold(): Promise<void>;
  setMuted(m: boolean): void;
  sendDTMF(t: string): void;
  getMicTrack(): MediaStreamTrack | null;
  primarySession: {
    connection: RTCPeerConnection;
    on(name: string, fn: (e: { originator: string; dtmf: { tone: string } }) => void): void;
  } | null;
}
interface PageWorld {
  __qlmPhone: {
    SipPhone: new (config: Record<string, string>) => PhoneLike;
    store: { getState(): Record<string, unknown> };
  };
  __phone: PhoneLike;
  __dtmf: string[];
  __sipSent: string[];
}

let server: SipServer;
let browser: Browser;
const contexts: BrowserContext[] = [];

test.describe('softphone engine against the SIP server', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 120_000 });

  test.beforeAll(async () => {
    server = new SipServer();
    await server.pickPorts();
    await server.start();
    browser = await chromium.launch({
      executablePath: CHROMIUM_PATH,
      args: [
        ...CHROMIUM_ARGS,
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        '--allow-loopback-in-peer-connection',
        '--autoplay-policy=no-user-gesture-required',
      ],
    });
  });

  test.afterAll(async () => {
    for (const c of contexts) await c.close().catch(() => undefined);
    await browser?.close();
    await server?.stop();
    server?.remove();
  });

  async function openPhonePage(): Promise<Page> {
    const baseURL = test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';
    const context = await browser.newContext({ baseURL });
    contexts.push(context);
    await context.grantPermissions(['microphone'], { origin: baseURL });
    await context.addInitScript(() => {
      const w = window as unknown as { __QLM_E2E__: boolean; __sipSent: string[]; __dtmf: string[] };
      w.__QLM_E2E__ = true;
      w.__sipSent = [];
      w.__dtmf = [];
      // The first line of every SIP request the page sends, to see the registrations it makes.
      const send = WebSocket.prototype.send;
      WebSocket.prototype.send = function (data: string | ArrayBufferLike | Blob | ArrayBufferView) {
        if (typeof data === 'string') w.__sipSent.push(data.split('\r\n')[0]);
        return send.call(this, data);
      };
    });
    const page = await context.newPage();
    await page.goto('/');
    await page.waitForFunction(() => !!(window as unknown as PageWorld).__qlmPhone);
    return page;
  }

  async function startPhone(page: Page, account: { username: string; password: string }) {
    await page.evaluate(
      async ({ account, ws, domain }) => {
        const w = window as unknown as PageWorld;
        w.__phone = new w.__qlmPhone.SipPhone({
          server: `ws://${domain}:${ws}`,
          extension: account.username,
          username: account.username,
          password: account.password,
          displayName: account.username,
          domain,
        });
        await w.__phone.connect();
      },
      { account, ws: server.ports.ws, domain: DOMAIN },
    );
  }

  const phoneState = (page: Page) =>
    page.evaluate(() => {
      const s = (window as unknown as PageWorld).__qlmPhone.store.getState();
      return {
        connectionStatus: s.connectionStatus as string,
        registered: s.registered as boolean,
        callState: s.callState as string,
        remoteNumber: s.remoteNumber as string,
        direction: s.direction as string | null,
        held: s.held as boolean,
        muted: s.muted as boolean,
      };
    });

  /** Packets of the other party actually arrive, and the page plays them on its call audio element. */
  async function hearsOtherParty(page: Page): Promise<boolean> {
    return page.evaluate(async () => {
      const phone = (window as unknown as PageWorld).__phone;
      const pc = phone.primarySession?.connection;
      if (!pc) return false;
      let packets = 0;
      (await pc.getStats()).forEach((r: { type: string; kind?: string; packetsReceived?: number }) => {
        if (r.type === 'inbound-rtp' && r.kind === 'audio') packets += r.packetsReceived ?? 0;
      });
      const el = document.getElementById('remoteAudio') as HTMLAudioElement;
      const src = el.srcObject as MediaStream | null;
      const live = !!src && src.getAudioTracks().some((t) => t.readyState === 'live');
      return packets > 0 && live && !el.paused;
    });
  }

  test('registers, calls, answers, holds, sends DTMF, hangs up and registers again after the server returns', async () => {
    const a = await openPhonePage();
    const b = await openPhonePage();
    await startPhone(a, A);
    await startPhone(b, B);
    for (const page of [a, b]) {
      await expect
        .poll(() => phoneState(page))
        .toMatchObject({ connectionStatus: 'connected', registered: true });
    }

    // A calls B; B rings and answers.
    await a.evaluate(() => (window as unknown as PageWorld).__phone.call('1091'));
    await expect.poll(() => phoneState(b)).toMatchObject({ callState: 'ringing', remoteNumber: '1090' });
    expect((await phoneState(a)).callState).toMatch(/^(calling|connecting)$/);
    expect((await phoneState(a)).direction).toBe('outbound');
    await b.evaluate(() => {
      const w = window as unknown as PageWorld;
      w.__phone.primarySession?.on('newDTMF', (e) => {
        if (e.originator === 'remote') w.__dtmf.push(e.dtmf.tone);
      });
      return w.__phone.answer();
    });
    for (const page of [a, b]) {
      await expect.poll(() => phoneState(page)).toMatchObject({ callState: 'connected' });
      await expect.poll(() => hearsOtherParty(page), { timeout: 15_000 }).toBe(true);
    }
    expect(await a.evaluate(() => !!(window as unknown as PageWorld).__phone.getMicTrack())).toBe(true);

    // Hold by A is seen on both sides, and so is the resume.
    await a.evaluate(() => (window as unknown as PageWorld).__phone.hold());
    for (const page of [a, b]) await expect.poll(() => phoneState(page)).toMatchObject({ held: true });
    await a.evaluate(() => (window as unknown as PageWorld).__phone.unhold());
    for (const page of [a, b]) await expect.poll(() => phoneState(page)).toMatchObject({ held: false });
    await expect.poll(() => hearsOtherParty(a)).toBe(true);

    // DTMF from A arrives at B as SIP INFO.
    await a.evaluate(() => (window as unknown as PageWorld).__phone.sendDTMF('5'));
    await a.waitForTimeout(700);
    await a.evaluate(() => (window as unknown as PageWorld).__phone.sendDTMF('#'));
    await expect.poll(() => b.evaluate(() => (window as unknown as PageWorld).__dtmf)).toEqual(['5', '#']);

    // Mute follows the library's mute event.
    await a.evaluate(() => (window as unknown as PageWorld).__phone.setMuted(true));
    await expect.poll(() => phoneState(a)).toMatchObject({ muted: true });

    // A hangs up: both sides are idle, the call audio stops and A's microphone is released.
    await a.evaluate(() => (window as unknown as PageWorld).__phone.hangup());
    for (const page of [a, b]) {
      await expect
        .poll(() => phoneState(page))
        .toMatchObject({ callState: 'idle', remoteNumber: '', muted: false });
    }
    expect(
      await a.evaluate(() => (document.getElementById('remoteAudio') as HTMLAudioElement).srcObject === null),
    ).toBe(true);

    // The server goes away: the phones show it; when it is back the library reconnects and registers.
    await server.stop();
    for (const page of [a, b]) {
      await expect
        .poll(() => phoneState(page))
        .toMatchObject({ connectionStatus: 'disconnected', registered: false });
    }
    await server.start();
    for (const page of [a, b]) {
      await expect
        .poll(() => phoneState(page), { timeout: 45_000 })
        .toMatchObject({ connectionStatus: 'connected', registered: true });
    }

    for (const page of [a, b])
      await page.evaluate(() => (window as unknown as PageWorld).__phone.disconnect());
    for (const page of [a, b]) {
      await expect
        .poll(() => phoneState(page))
        .toMatchObject({ connectionStatus: 'disconnected', registered: false });
    }
  });

  test('a refused registration shows the error and is sent again 5 s later', async () => {
    const page = await openPhonePage();
    await startPhone(page, { username: A.username, password: 'wrong-password' });
    await expect.poll(() => phoneState(page)).toMatchObject({ connectionStatus: 'error', registered: false });
    const registersAfterRefusal = await page.evaluate(
      () => (window as unknown as PageWorld).__sipSent.filter((l) => l.startsWith('REGISTER ')).length,
    );
    await expect
      .poll(
        () =>
          page.evaluate(
            () => (window as unknown as PageWorld).__sipSent.filter((l) => l.startsWith('REGISTER ')).length,
          ),
        {
          timeout: 10_000,
        },
      )
      .toBeGreaterThan(registersAfterRefusal);
    await expect.poll(() => phoneState(page)).toMatchObject({ connectionStatus: 'error', registered: false });
    await page.evaluate(() => (window as unknown as PageWorld).__phone.disconnect());
  });
});

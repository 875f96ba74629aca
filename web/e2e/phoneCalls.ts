// Shared pieces of the browser runs that place real calls through the SIP server: Chromium with a fake
// microphone playing one tone, the UI signed in as an agent, engine pages for the other parties, and tone
// measurement on a page's call audio.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, expect, type APIRequestContext, type Browser, type Page } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './chromium';

export const ROOT = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
export const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
export const SIP_WS_PORT = Number(process.env.QLM_SIP_WS_PORT ?? 28080);
export const SIP_DOMAIN = '127.0.0.1';
export const PASSWORD = 'Quilmo@2024';
export const ANA = { email: 'ana.souza@demo.quilmo.test', extension: '1001' };
export const AGENT_FEATURES = [
  'softphone',
  'call_history',
  'voicemail',
  'chat',
  'contacts',
  'agent',
  'settings',
];

export interface SipAccount {
  username: string;
  password: string;
  displayName?: string;
}
export const BEATRIZ_LINE: SipAccount = {
  username: '1003',
  password: 'sip-1003-Pw8z',
  displayName: 'Beatriz Lima',
};
export const TEST_LINE_A: SipAccount = {
  username: '1090',
  password: 'sip-1090-Qa1x',
  displayName: 'Discador',
};
export const TEST_LINE_B: SipAccount = {
  username: '1091',
  password: 'sip-1091-Qb2y',
  displayName: 'Discador',
};

export const ARTIFACTS = join(ROOT, 'test-artifacts', 'phone');

/** A WAV of one sine tone (48 kHz mono, 16 bit) for Chromium's fake microphone, which loops it. */
export function toneFile(hz: number): string {
  mkdirSync(ARTIFACTS, { recursive: true });
  const rate = 48000;
  const samples = rate * 2;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i += 1) {
    data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * 0.4 * 32767), i * 2);
  }
  const h = Buffer.alloc(44);
  h.write('RIFF', 0, 'ascii');
  h.writeUInt32LE(36 + data.length, 4);
  h.write('WAVEfmt ', 8, 'ascii');
  h.writeUInt32LE(16, 16);
  h.writeUInt16LE(1, 20);
  h.writeUInt16LE(1, 22);
  h.writeUInt32LE(rate, 24);
  h.writeUInt32LE(rate * 2, 28);
  h.writeUInt16LE(2, 32);
  h.writeUInt16LE(16, 34);
  h.write('data', 36, 'ascii');
  h.writeUInt32LE(data.length, 40);
  const path = join(ARTIFACTS, `tone-${hz}.wav`);
  writeFileSync(path, Buffer.concat([h, data]));
  return path;
}

export function launchWithTone(hz: number): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    args: [
      ...CHROMIUM_ARGS,
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-audio-capture=${toneFile(hz)}`,
      '--allow-loopback-in-peer-connection',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

/** The init script of every page: the browser-run hooks, and a microphone whose opening a test can slow. */
function pageHooks() {
  const w = window as unknown as {
    __QLM_E2E__: boolean;
    __micDelayMs: number;
    __dtmf: string[];
    __qlmPcs: RTCPeerConnection[];
  };
  w.__QLM_E2E__ = true;
  w.__micDelayMs = 0;
  w.__dtmf = [];
  // Every peer connection of the page, so a test can read what arrived on it.
  w.__qlmPcs = [];
  const Native = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Native {
    constructor(config?: RTCConfiguration) {
      super(config);
      w.__qlmPcs.push(this);
    }
  };
  const media = navigator.mediaDevices;
  if (media?.getUserMedia) {
    const open = media.getUserMedia.bind(media);
    media.getUserMedia = async (constraints) => {
      if (w.__micDelayMs > 0) await new Promise((r) => setTimeout(r, w.__micDelayMs));
      return open(constraints);
    };
  }
}

/** Signs Ana in over REST and opens the shell with her stored session; her phone connects by itself. */
export async function openAgentUi(
  browser: Browser,
  request: APIRequestContext,
  baseURL: string,
  {
    width = 1280,
    features = AGENT_FEATURES,
    initScript,
  }: { width?: number; features?: string[]; initScript?: () => void } = {},
): Promise<Page> {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA.email, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      tabOrder: [],
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: ANA.email,
      // The shell asks the profile for the real wrapped password before it connects.
      sipExtension: ANA.extension,
      sipUsername: ANA.extension,
      sipEncryptedPassword: 'wrapped-at-sign-in',
      sipServer: `ws://${SIP_DOMAIN}:${SIP_WS_PORT}`,
      sipDomain: SIP_DOMAIN,
      features,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  const context = await browser.newContext({ baseURL, viewport: { width, height: 800 } });
  await context.grantPermissions(['microphone'], { origin: baseURL });
  await context.addInitScript(pageHooks);
  if (initScript) await context.addInitScript(initScript);
  await context.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
  const page = await context.newPage();
  await page.goto('/');
  await expect(page.getByTestId('session-shell')).toBeVisible();
  await expect.poll(() => uiPhoneState(page), { timeout: 20_000 }).toMatchObject({ registered: true });
  // The hub's socket opens on a worker of its own, which first compiles the script again: the page hears the
  // hub's events only once it has connected, which may come after the phone's registration.
  await expect
    .poll(
      () =>
        page.evaluate(() =>
          (
            window as unknown as { __qlmHost: { calls(): { name: string; args: { message?: string } }[] } }
          ).__qlmHost
            .calls()
            .some(
              (c) =>
                c.name === 'plugin:log|log' && String(c.args.message).startsWith('coordination_connected'),
            ),
        ),
      { timeout: 20_000 },
    )
    .toBe(true);
  return page;
}

export function uiPhoneState(page: Page) {
  return page.evaluate(() => {
    const w = window as unknown as { __qlmPhone?: { store: { getState(): Record<string, unknown> } } };
    const s = w.__qlmPhone?.store.getState() ?? {};
    return {
      registered: s.registered as boolean,
      callState: s.callState as string,
      autoAnswered: s.autoAnswered as boolean,
      remoteNumber: s.remoteNumber as string,
      queueLabel: s.queueLabel as string,
    };
  });
}

interface EngineWorld {
  __qlmPhone: {
    SipPhone: new (config: Record<string, string>) => EnginePhone;
    store: { getState(): Record<string, unknown> };
  };
  __phone: EnginePhone;
  __dtmf: string[];
  __extraSession?: { terminate(): void; isEstablished(): boolean };
}
interface EnginePhone {
  connect(): Promise<void>;
  call(n: string): Promise<void>;
  hangup(): Promise<void>;
  disconnect(): Promise<void>;
  ua: { call(target: string, options: Record<string, unknown>): EngineWorld['__extraSession'] } | null;
  primarySession: {
    on(name: string, fn: (e: { originator: string; dtmf: { tone: string } }) => void): void;
  } | null;
}

/** A page that is only a phone (the other agent, or a line of the dialler), driven through the engine. */
export async function openEnginePhone(browser: Browser, baseURL: string, account: SipAccount): Promise<Page> {
  const context = await browser.newContext({ baseURL });
  await context.grantPermissions(['microphone'], { origin: baseURL });
  await context.addInitScript(pageHooks);
  const page = await context.newPage();
  await page.goto('/');
  await page.waitForFunction(() => !!(window as unknown as EngineWorld).__qlmPhone);
  await page.evaluate(
    async ({ account, ws, domain }) => {
      const w = window as unknown as EngineWorld;
      w.__phone = new w.__qlmPhone.SipPhone({
        server: `ws://${domain}:${ws}`,
        extension: account.username,
        username: account.username,
        password: account.password,
        displayName: account.displayName ?? account.username,
        domain,
      });
      await w.__phone.connect();
    },
    { account, ws: SIP_WS_PORT, domain: SIP_DOMAIN },
  );
  await expect
    .poll(() =>
      page.evaluate(() => (window as unknown as EngineWorld).__qlmPhone.store.getState().registered),
    )
    .toBe(true);
  return page;
}

export const engineState = (page: Page) =>
  page.evaluate(() => (window as unknown as EngineWorld).__qlmPhone.store.getState().callState as string);

/** Calls `number` from an engine page; with `headers`, through the library directly so they go along. */
export async function engineCall(page: Page, number: string, headers?: string[]): Promise<void> {
  await page.evaluate(
    async ({ number, headers, domain }) => {
      const w = window as unknown as EngineWorld;
      if (!headers) {
        await w.__phone.call(number);
        return;
      }
      w.__extraSession = w.__phone.ua?.call(`sip:${number}@${domain}`, {
        mediaConstraints: { audio: true, video: false },
        extraHeaders: headers,
      });
    },
    { number, headers, domain: SIP_DOMAIN },
  );
}

export async function engineHangUp(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const w = window as unknown as EngineWorld;
    if (w.__extraSession) {
      try {
        w.__extraSession.terminate();
      } catch {
        // Already over.
      }
      w.__extraSession = undefined;
      return;
    }
    await w.__phone.hangup();
  });
}

/** Records the tones the far side sends on the engine page's call. */
export async function recordDtmf(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as EngineWorld;
    w.__phone.primarySession?.on('newDTMF', (e) => {
      if (e.originator === 'remote') w.__dtmf.push(e.dtmf.tone);
    });
  });
}

export const receivedDtmf = (page: Page) => page.evaluate(() => (window as unknown as EngineWorld).__dtmf);

/**
 * What the page hears on its call audio: packets received and the level at `hz` above the spectrum's
 * median, in dB, from an analyser on the element's stream.
 */
export async function hearsTone(page: Page, hz: number): Promise<{ packets: number; aboveMedianDb: number }> {
  return page.evaluate(async (hz) => {
    const el = document.getElementById('remoteAudio') as HTMLAudioElement | null;
    const stream = el?.srcObject as MediaStream | null;
    if (!stream || !stream.getAudioTracks().length) return { packets: 0, aboveMedianDb: 0 };
    const ctx = new AudioContext();
    await ctx.resume();
    const analyser = ctx.createAnalyser();
    analyser.fftSize = 8192;
    ctx.createMediaStreamSource(stream).connect(analyser);
    await new Promise((r) => setTimeout(r, 600));
    const bins = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    await ctx.close();
    const perBin = ctx.sampleRate / analyser.fftSize;
    const centre = Math.round(hz / perBin);
    let peak = -Infinity;
    for (let i = centre - 3; i <= centre + 3; i += 1) peak = Math.max(peak, bins[i]);
    const sorted = Array.from(bins)
      .filter(Number.isFinite)
      .sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)] ?? -200;
    let packets = 0;
    const pcs = (window as unknown as { __qlmPcs?: RTCPeerConnection[] }).__qlmPcs ?? [];
    for (const pc of pcs) {
      if (pc.connectionState === 'closed') continue;
      (await pc.getStats()).forEach((r: { type: string; kind?: string; packetsReceived?: number }) => {
        if (r.type === 'inbound-rtp' && r.kind === 'audio') packets += r.packetsReceived ?? 0;
      });
    }
    return { packets, aboveMedianDb: peak - median };
  }, hz);
}

export async function resetServer(request: APIRequestContext): Promise<void> {
  await request.post(`${DEVSERVER}/__control/reset`);
}

export const control = (request: APIRequestContext, path: string, data: Record<string, unknown>) =>
  request.post(`${DEVSERVER}/__control${path}`, { data });

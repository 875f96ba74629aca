// Test lines that behave as ordinary phones for the transfer runs: they pick up when called, follow a
// REFER by calling its target (with the Replaces it carries), and take an INVITE with Replaces in place of
// the call it names. What each page hears is measured per tone band on all its live received audio.
import { expect, type Browser, type Page } from '@playwright/test';
import { openEnginePhone, type SipAccount } from './phoneCalls';

interface LineSession {
  remote_identity?: { uri?: { user?: string } };
  on(name: string, fn: (e: LineEvent) => void): void;
  answer(options: Record<string, unknown>): void;
}
interface LineEvent {
  accept(initCallback?: (next: LineSession) => void, options?: Record<string, unknown>): void;
}
interface LinePhone {
  primarySession: LineSession | null;
  handleIncomingCall(session: LineSession, request?: { hasHeader?(name: string): boolean }): void;
  setupSessionHandlers(session: LineSession, role: string): void;
  answer(): Promise<void>;
  hangup(): Promise<void>;
}
interface LineWorld {
  __phone: LinePhone;
  __qlmPhone: { store: { getState(): Record<string, unknown>; setState(s: Record<string, unknown>): void } };
  __pickUp: boolean;
  __refers: number;
  __replaced: number;
}

/** An engine page for `account` that acts as an ordinary phone; with `pickUp` it answers every call. */
export async function openTestLine(
  browser: Browser,
  baseURL: string,
  account: SipAccount,
  { pickUp = false } = {},
): Promise<Page> {
  const page = await openEnginePhone(browser, baseURL, account);
  await page.evaluate((pickUp) => {
    const w = window as unknown as LineWorld;
    const phone = w.__phone;
    w.__pickUp = pickUp;
    w.__refers = 0;
    w.__replaced = 0;
    const audio = { mediaConstraints: { audio: true, video: false } };
    const setup = phone.setupSessionHandlers.bind(phone);
    const adopt = (session: LineSession) => {
      phone.primarySession = session;
      phone.setupSessionHandlers(session, 'primary');
    };
    phone.setupSessionHandlers = (session, role) => {
      setup(session, role);
      session.on('refer', (e) => {
        w.__refers += 1;
        e.accept((next) => adopt(next), { ...audio });
      });
      session.on('replaces', (e) => e.accept());
    };
    const ring = phone.handleIncomingCall.bind(phone);
    phone.handleIncomingCall = (session, request) => {
      if (request?.hasHeader?.('Replaces')) {
        w.__replaced += 1;
        adopt(session);
        w.__qlmPhone.store.setState({ remoteNumber: session.remote_identity?.uri?.user ?? '' });
        session.answer({ ...audio });
        return;
      }
      ring(session, request);
      if (w.__pickUp && phone.primarySession === session) void phone.answer();
    };
  }, pickUp);
  return page;
}

export const lineState = (page: Page) =>
  page.evaluate(() => {
    const w = window as unknown as LineWorld;
    const s = w.__qlmPhone.store.getState();
    return { callState: s.callState as string, remoteNumber: s.remoteNumber as string };
  });

export const lineHangUp = (page: Page) =>
  page.evaluate(() => (window as unknown as LineWorld).__phone.hangup());

/**
 * The level of each tone, in dB above the spectrum's median, in everything the page receives on its open
 * calls, mixed; plus the packets received so far, so a test can wait for audio that really flows.
 */
export async function tonesHeard(page: Page, tones: number[]): Promise<{ packets: number; db: number[] }> {
  return page.evaluate(async (tones) => {
    const pcs = (window as unknown as { __qlmPcs?: RTCPeerConnection[] }).__qlmPcs ?? [];
    const open = pcs.filter((pc) => pc.connectionState !== 'closed');
    const tracks = open.flatMap((pc) =>
      pc
        .getReceivers()
        .map((r) => r.track)
        .filter((t) => t && t.kind === 'audio' && t.readyState === 'live'),
    );
    if (!tracks.length) return { packets: 0, db: tones.map(() => 0) };
    const ctx = new AudioContext();
    await ctx.resume();
    const analyser = ctx.createAnalyser();
    analyser.fftSize = 8192;
    // A received track plays into the analyser only while a media element holds it too.
    const sinks = tracks.map((t) => {
      const el = new Audio();
      el.muted = true;
      el.srcObject = new MediaStream([t]);
      void el.play().catch(() => undefined);
      ctx.createMediaStreamSource(new MediaStream([t])).connect(analyser);
      return el;
    });
    await new Promise((r) => setTimeout(r, 700));
    const bins = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    sinks.forEach((el) => (el.srcObject = null));
    await ctx.close();
    const perBin = ctx.sampleRate / analyser.fftSize;
    const sorted = Array.from(bins)
      .filter(Number.isFinite)
      .sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)] ?? -200;
    const db = tones.map((hz) => {
      const centre = Math.round(hz / perBin);
      let peak = -Infinity;
      for (let i = centre - 3; i <= centre + 3; i += 1) peak = Math.max(peak, bins[i]);
      return peak - median;
    });
    let packets = 0;
    for (const pc of open) {
      (await pc.getStats()).forEach((r: { type: string; kind?: string; packetsReceived?: number }) => {
        if (r.type === 'inbound-rtp' && r.kind === 'audio') packets += r.packetsReceived ?? 0;
      });
    }
    return { packets, db };
  }, tones);
}

const PRESENT_DB = 60;
const ABSENT_DB = 45;

/** Waits until the page hears exactly the tones of `present` and none of `absent`. */
export async function expectTones(page: Page, present: number[], absent: number[], message: string) {
  const all = [...present, ...absent];
  await expect
    .poll(
      async () => {
        const heard = await tonesHeard(page, all);
        if (heard.packets === 0) return 'no audio';
        return all
          .map(
            (hz, i) =>
              `${hz}:${heard.db[i] > (i < present.length ? PRESENT_DB : ABSENT_DB) ? 'high' : 'low'}`,
          )
          .join(' ');
      },
      { message, timeout: 30_000, intervals: [500, 1000, 1500] },
    )
    .toBe(all.map((hz, i) => `${hz}:${i < present.length ? 'high' : 'low'}`).join(' '));
}

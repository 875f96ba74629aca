#!/usr/bin/env node
/* global console, fetch, performance, process, setTimeout, URL, WebSocket, window */
/**
 * Load figure of the realtime hub client: the client module runs in an idle page of headless Chromium
 * (served by Vite from the sources) against the stand-in server's hub, which pushes numbered events,
 * one WebSocket message each. Reports, for each run of N events (default 10,000):
 *   - burst: all events pushed as fast as the server can: events per second dispatched to the listener;
 *   - paced: events pushed at a steady rate: the time from the push to the listener (median, p99),
 *     measured on the wall clock shared by both processes (1 ms resolution).
 * It also reports the time the page spent inside the client's message handler (its own dispatch work).
 * Usage: node scripts/bench-realtime.mjs [--events 10000] [--rate 2000] [--json]
 */
import { createServer as createNetServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer as createViteServer } from 'vite';
import { startDevserver } from './lib/devserver.mjs';

const WEB = fileURLToPath(new URL('..', import.meta.url));
const CHROMIUM = process.env.QLM_CHROMIUM ?? '/usr/bin/chromium';

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}
const EVENTS = arg('--events', 10_000);
const RATE = arg('--rate', 2_000);

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createNetServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function post(url, body) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const json = await res.json();
  if (!json.success) throw new Error(`${url}: ${JSON.stringify(json)}`);
  return json.data;
}

const dev = await startDevserver();
const vitePort = await freePort();
const vite = await createViteServer({
  root: WEB,
  logLevel: 'error',
  server: { host: '127.0.0.1', port: vitePort, strictPort: true, hmr: false },
});
await vite.listen();
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: [
    '--disable-features=LocalNetworkAccessChecks',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});

try {
  const origin = `http://127.0.0.1:${vitePort}`;
  const page = await browser.newPage();
  // An empty document on Vite's origin: nothing renders, so the page is idle but for the client.
  await page.route(`${origin}/__bench`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>bench</title>' }),
  );
  await page.goto(`${origin}/__bench`);

  const session = await post(`${dev.url}/api/v1/auth/login`, {
    email: 'ana.souza@demo.quilmo.test',
    password: 'Quilmo@2024',
    client_type: 'desktop',
  });

  await page.evaluate(
    async ({ hubUrl, token }) => {
      const { CoordinationClient } = await import('/src/realtime/coordinationClient.ts');
      const quiet = () => undefined;
      const noHandlers = {
        chatEvent: quiet,
        agentRinging: quiet,
        voicemailUpdate: quiet,
        omniConversationEvent: quiet,
        callHistoryEvent: quiet,
        refreshCallHistory: quiet,
        loadOffers: quiet,
      };
      const client = new CoordinationClient({
        getHubUrl: () => hubUrl,
        getAccessToken: () => token,
        refreshAccessToken: async () => false,
        onSessionKicked: quiet,
        setPresenceMap: quiet,
        setPresence: quiet,
        log: { debug: quiet, info: quiet, warn: quiet, error: quiet },
        handlers: () => noHandlers,
        // The page's own WebSocket, timed around the client's message handler.
        createSocket: (url, protocols) => {
          const ws = new WebSocket(url, protocols);
          let handler = null;
          Object.defineProperty(ws, 'onmessage', {
            get: () => handler,
            set: (h) => {
              handler = h;
            },
          });
          ws.addEventListener('message', (ev) => {
            const t = performance.now();
            handler?.(ev);
            bench.busyMs += performance.now() - t;
          });
          return ws;
        },
      });
      const bench = { received: 0, firstAt: 0, lastAt: 0, busyMs: 0, latencies: [] };
      window.__bench = bench;
      window.__benchReset = () => {
        bench.received = 0;
        bench.firstAt = 0;
        bench.lastAt = 0;
        bench.busyMs = 0;
        bench.latencies = [];
      };
      client.on('bench.tick', (payload) => {
        // The wall clock: the same system clock as the server's stamp, to the millisecond.
        const now = Date.now();
        if (bench.received === 0) bench.firstAt = now;
        bench.lastAt = now;
        bench.received += 1;
        bench.latencies.push(now - payload.data.sent_at);
      });
      client.subscribe(['bench.*']);
      client.connect();
      await new Promise((resolve, reject) => {
        const deadline = Date.now() + 5000;
        const check = () =>
          client.connected
            ? resolve()
            : Date.now() > deadline
              ? reject(new Error('hub not connected'))
              : setTimeout(check, 10);
        check();
      });
    },
    { hubUrl: dev.hubUrl, token: session.token },
  );
  // Let the subscription reach the hub before the first push.
  await new Promise((r) => setTimeout(r, 200));

  async function run(ratePerS) {
    await page.evaluate(() => window.__benchReset());
    await post(`${dev.url}/__control/emit-burst`, {
      event: 'bench.tick',
      count: EVENTS,
      rate_per_s: ratePerS,
    });
    await page.waitForFunction((n) => window.__bench.received >= n, EVENTS, {
      timeout: 120_000,
      polling: 50,
    });
    return page.evaluate(() => {
      const b = window.__bench;
      const sorted = [...b.latencies].sort((x, y) => x - y);
      const pct = (p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
      const spanMs = b.lastAt - b.firstAt;
      return {
        events: b.received,
        spanMs,
        eventsPerSecond: spanMs > 0 ? (b.received - 1) / (spanMs / 1000) : null,
        clientBusyMs: b.busyMs,
        clientCapacityPerSecond: b.busyMs > 0 ? b.received / (b.busyMs / 1000) : null,
        medianMs: pct(50),
        p99Ms: pct(99),
        maxMs: sorted[sorted.length - 1],
      };
    });
  }

  const burst = await run(0);
  const paced = await run(RATE);
  const result = { events: EVENTS, chromium: browser.version(), burst, paced: { ratePerS: RATE, ...paced } };
  if (process.argv.includes('--json')) {
    console.log(JSON.stringify(result, null, 2));
  } else {
    const f = (n) => (n == null ? '—' : n.toFixed(2));
    console.log(`realtime hub client, ${EVENTS} events, Chromium ${result.chromium}, idle page`);
    console.log(
      `  burst: ${f(burst.eventsPerSecond)} events/s dispatched (${f(burst.spanMs)} ms); push-to-listener median ${f(burst.medianMs)} ms, p99 ${f(burst.p99Ms)} ms`,
    );
    console.log(
      `         the client's own work: ${f(burst.clientBusyMs)} ms in all, ${f((burst.clientBusyMs / EVENTS) * 1000)} µs per event (${f(burst.clientCapacityPerSecond)} events/s of dispatch capacity)`,
    );
    console.log(
      `  paced at ${RATE}/s: push-to-listener median ${f(paced.medianMs)} ms, p99 ${f(paced.p99Ms)} ms, max ${f(paced.maxMs)} ms`,
    );
  }
} finally {
  await browser.close();
  await vite.close();
  dev.stop();
}

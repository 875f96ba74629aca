#!/usr/bin/env node
/* global console, document, Event, fetch, performance, PerformanceObserver, process, requestAnimationFrame, setTimeout, URL, window */
/**
 * Figures of the chat page on a long conversation, in headless Chromium against the stand-in server, with
 * the built UI (../dist, run `npx vite build` first) served by Vite's preview server:
 *   - opening: a conversation seeded with 10,000 messages is opened N times (default 100), alternating
 *     with a short one; the time from the click to the first painted message of the opened thread,
 *     p50 and p99 (target p99 <= 100 ms);
 *   - scrolling up through 2,000 older messages: for each older page, the longest task of that page
 *     (long tasks are those over 50 ms; 0 when there was none; target none) and the bubbles laid out
 *     (rows whose content is rendered; the rest skip rendering; target bounded by the viewport).
 * Usage: node scripts/bench-chat.mjs [--openings 100] [--older 2000] [--json]
 */
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { preview } from 'vite';
import { startDevserver } from './lib/devserver.mjs';

const WEB = fileURLToPath(new URL('..', import.meta.url));
const CHROMIUM = process.env.QLM_CHROMIUM ?? '/usr/bin/chromium';
const ANA = 'ana.souza@demo.quilmo.test';

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}
const OPENINGS = arg('--openings', 100);
const OLDER = arg('--older', 2000);

async function call(url, method, body, token) {
  const res = await fetch(url, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await res.json()).data;
}

const percentile = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

async function main() {
  const dev = await startDevserver();
  const server = await preview({ root: WEB, preview: { port: 0, host: '127.0.0.1' }, logLevel: 'silent' });
  const base = server.resolvedUrls.local[0].replace(/\/$/, '');
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu'],
  });
  try {
    const session = await call(`${dev.url}/api/v1/auth/login`, 'POST', {
      email: ANA,
      password: 'Quilmo@2024',
      client_type: 'desktop',
    });
    const list = await call(`${dev.url}/api/v1/portal/chat/conversations`, 'GET', undefined, session.token);
    const long = list.find((c) => c.name === 'Beatriz Lima');
    const short = list.find((c) => c.name === 'Paulo Mendes');
    await call(`${dev.url}/__control/messaging/seed`, 'POST', { conversation_id: long.id, count: 10_000 });

    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const record = {
      state: {
        theme: 'light',
        apiBaseUrl: dev.url,
        accessToken: session.token,
        refreshToken: null,
        userName: session.identity.display_name,
        userEmail: ANA,
        sipExtension: '1001',
        features: ['chat', 'contacts', 'settings'],
        agentNumber: session.current_context.agent_number,
        coordinationWS: `${dev.url.replace('http', 'ws')}/ws`,
      },
      version: 2,
    };
    await page.addInitScript((text) => {
      window.localStorage.setItem('qev-uc-auth', text);
      window.__longTasks = [];
      new PerformanceObserver((l) =>
        window.__longTasks.push(...l.getEntries().map((e) => e.duration)),
      ).observe({ type: 'longtask', buffered: true });
    }, JSON.stringify(record));
    await page.goto(`${base}/chat`);
    await page.waitForSelector(`[data-conversation-id="${long.id}"]`);

    // Click to the first painted bubble of the opened thread, measured inside the page.
    const openTimes = [];
    for (let i = 0; i < OPENINGS; i += 1) {
      await page.click(`[data-conversation-id="${short.id}"]`);
      await page.waitForSelector(`section[aria-label="${short.name}"] [data-msg-id]`);
      const ms = await page.evaluate(
        (id) =>
          new Promise((resolve) => {
            const row = document.querySelector(`[data-conversation-id="${id}"]`);
            const started = performance.now();
            row.click();
            const check = () => {
              const bubble = document.querySelector('section[aria-label="Beatriz Lima"] [data-msg-id]');
              if (bubble) requestAnimationFrame(() => resolve(performance.now() - started));
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
        long.id,
      );
      openTimes.push(ms);
    }
    openTimes.sort((a, b) => a - b);

    // Scrolling up: one older page at a time, until OLDER messages were added above the newest page.
    await page.waitForFunction(
      () => document.querySelectorAll('section[aria-label="Beatriz Lima"] [data-msg-id]').length >= 50,
    );
    const pages = [];
    let loaded = await page.locator('section[aria-label="Beatriz Lima"] [data-msg-id]').count();
    const target = loaded + OLDER;
    while (loaded < target) {
      const figure = await page.evaluate(
        (before) =>
          new Promise((resolve) => {
            window.__longTasks = [];
            const scroller = document.querySelector('[data-testid="message-scroller"]');
            const rows = () => scroller.querySelectorAll('[data-msg-id]');
            scroller.scrollTop = 0;
            scroller.dispatchEvent(new Event('scroll'));
            const started = performance.now();
            const wait = () => {
              if (rows().length > before || performance.now() - started > 10_000) {
                requestAnimationFrame(() =>
                  requestAnimationFrame(() => {
                    const all = [...rows()];
                    const laidOut = all.filter((r) => {
                      const bubble = r.firstElementChild;
                      return bubble && bubble.checkVisibility
                        ? bubble.checkVisibility({ contentVisibilityAuto: true })
                        : true;
                    }).length;
                    resolve({ rows: all.length, laidOut, longestTask: Math.max(0, ...window.__longTasks) });
                  }),
                );
              } else setTimeout(wait, 5);
            };
            wait();
          }),
        loaded,
      );
      if (figure.rows <= loaded) break;
      loaded = figure.rows;
      pages.push(figure);
      await page.waitForTimeout(50);
    }

    const result = {
      openings: OPENINGS,
      open_p50_ms: Number(percentile(openTimes, 50).toFixed(1)),
      open_p99_ms: Number(percentile(openTimes, 99).toFixed(1)),
      older_pages: pages.length,
      longest_task_ms: Number(Math.max(0, ...pages.map((p) => p.longestTask)).toFixed(1)),
      laid_out_max: Math.max(0, ...pages.map((p) => p.laidOut)),
      rows_at_end: loaded,
    };
    if (process.argv.includes('--json')) console.log(JSON.stringify({ ...result, pages }));
    else {
      console.log(
        `chat: open the 10,000-message conversation ${OPENINGS} times: p50 ${result.open_p50_ms} ms, p99 ${result.open_p99_ms} ms (target p99 <= 100 ms)`,
      );
      console.log(`chat: ${pages.length} older pages up to ${loaded} rows:`);
      pages.forEach((p, i) =>
        console.log(
          `  page ${i + 1}: rows ${p.rows}, laid out ${p.laidOut}, longest task ${p.longestTask.toFixed(1)} ms`,
        ),
      );
      console.log(
        `chat: longest task ${result.longest_task_ms} ms (target none over 50 ms), laid-out bubbles at most ${result.laid_out_max}`,
      );
    }
  } finally {
    await browser.close();
    await new Promise((r) => server.httpServer.close(r));
    dev.stop();
  }
}

await main();

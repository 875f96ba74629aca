#!/usr/bin/env node
/* global console, document, Event, MessageChannel, performance, PerformanceObserver, process, requestAnimationFrame, setTimeout, window */
/**
 * Figures of the chat page on a long conversation, in the host's own engine (the real host, its DevTools
 * endpoint) against the stand-in server over TLS:
 *   - opening: a conversation seeded with 10,000 messages, from the click on its row to the frame that shows
 *     its thread drawn (the time is taken in a task queued from that frame's animation-frame callback, so after
 *     the frame); cold, the first open after the page has started (each open after a reload, the thread in no
 *     cache), as a user meets it after a start, and warm, opened again after another conversation, as when
 *     going back and forth; p50 and p99 of each (target p99 <= 100 ms), and the first cold open apart (the
 *     first since the host started, which also compiles the view's code); and cold by a real pointer: the
 *     engine's own mouse input moved onto the row and pressed at once, timed from the press as the page got it
 *     (its pointerdown's time stamp) to the same frame, so hover, press and focus are paid as a user pays them;
 *   - scrolling up through 2,000 older messages: for each older page, the longest task of that page
 *     (long tasks are those over 50 ms; 0 when there was none; target none) and the bubbles laid out
 *     (rows whose content is rendered; the rest skip rendering; target bounded by the viewport).
 * The load average is printed with the figures. Not a test: it asserts nothing.
 * With --trace FILE, one more cold open is recorded into FILE (the engine's timeline, with the script's stacks
 * of the layouts and style recalculations it forced) and the main thread's time in that open is printed by
 * kind of work, with each forced layout or style recalculation and the script that forced it (a build with
 * QLM_BENCH_NAMES=1 keeps the functions' names); its CPU profile goes to FILE.cpuprofile.
 * Usage: node scripts/bench-chat.mjs [--cold 30] [--pointer 30] [--openings 100] [--older 2000] [--json]
 *   [--host BINARY] [--trace FILE] [--trace-pointer]
 * --trace-pointer traces the cold open by the real pointer instead of the scripted click.
 */
import { writeFileSync } from 'node:fs';
import { hostSignedIn, loadText, sleep, traced, waitFor } from './lib/hostPage.mjs';

const ANA = 'ana.souza@demo.quilmo.test';
const LONG = 'Beatriz Lima';
const SHORT = 'Paulo Mendes';

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}
const TRACE = process.argv.includes('--trace') ? process.argv[process.argv.indexOf('--trace') + 1] : null;
const COLD = arg('--cold', 30);
const POINTER = arg('--pointer', 30);
const TRACE_POINTER = process.argv.includes('--trace-pointer');
const OPENINGS = arg('--openings', 100);
const OLDER = arg('--older', 2000);
// The messages one older page brings.
const OLDER_PAGE = 100;

const percentile = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

/** The id of the conversation row named `name`, once the list shows it. */
const rowId = (page, name) =>
  waitFor(
    () =>
      page.evaluate((n) => {
        // The row whose own name is `n` (another's preview may quote that name).
        for (const row of document.querySelectorAll('[data-conversation-id]'))
          for (const el of row.querySelectorAll('*'))
            if (el.childElementCount === 0 && el.textContent === n)
              return row.getAttribute('data-conversation-id');
        return null;
      }, name),
    60000,
    `the row of ${name}`,
  );

/**
 * Runs in the page: clicks the row `id` and answers the time until the frame that shows a bubble of the thread
 * `name` has been produced: a task queued from that frame's animation-frame callback runs after it.
 */
function openAndTime([id, name]) {
  return new Promise((resolve) => {
    const row = document.querySelector(`[data-conversation-id="${id}"]`);
    const started = performance.now();
    const afterFrame = () => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now() - started);
      channel.port2.postMessage(0);
    };
    const check = () => {
      if (document.querySelector(`section[aria-label="${name}"] [data-msg-id]`)) afterFrame();
      else if (performance.now() - started > 30_000) resolve(Infinity);
      else requestAnimationFrame(check);
    };
    // The row's main button opens it (its options button stands beside it).
    (row.querySelector('button') ?? row).click();
    requestAnimationFrame(check);
  });
}

/**
 * Runs in the page before a real pointer's press on the row: answers a promise of the time from that press
 * (the pointerdown's time stamp, when the engine took the input) to the frame that shows a bubble of `name`.
 */
function armPointerOpen(name) {
  window.__qlmPointerOpen = new Promise((resolve) => {
    window.addEventListener(
      'pointerdown',
      (e) => {
        const started = e.timeStamp;
        const afterFrame = () => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve(performance.now() - started);
          channel.port2.postMessage(0);
        };
        const check = () => {
          if (document.querySelector(`section[aria-label="${name}"] [data-msg-id]`)) afterFrame();
          else if (performance.now() - started > 30_000) resolve(Infinity);
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      },
      { capture: true, once: true },
    );
  });
  return true;
}

/**
 * Opens the row `id` as a user's hand does: the engine's mouse input moves onto the middle of the row and
 * presses there at once (move, press and release are sent together), and answers the time `armPointerOpen`
 * measured.
 */
async function openByPointer(page, id, name) {
  const box = await page.evaluate((i) => {
    const r = document.querySelector(`[data-conversation-id="${i}"]`).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, id);
  await page.evaluate(armPointerOpen, name);
  const mouse = (type) =>
    page.send('Input.dispatchMouseEvent', {
      type,
      x: box.x,
      y: box.y,
      button: type === 'mouseMoved' ? 'none' : 'left',
      buttons: type === 'mousePressed' ? 1 : 0,
      clickCount: type === 'mouseMoved' ? 0 : 1,
    });
  await Promise.all([mouse('mouseMoved'), mouse('mousePressed'), mouse('mouseReleased')]);
  return page.evaluate(() => window.__qlmPointerOpen);
}

/** Moves the pointer off every row, so that the next open by pointer moves onto its row. */
const pointerAway = (page) =>
  page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: 1400, y: 880, button: 'none' });

/** What one traced open cost the page's main thread: time by kind of work, and the layouts script forced. */
function openFigures(events) {
  // The page's main thread: the one its script ran on.
  const main = events.find((e) => e.name === 'FunctionCall' || e.name === 'EvaluateScript');
  const mine = events.filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X');
  const totals = {};
  for (const e of mine) totals[e.name] = (totals[e.name] ?? 0) + e.dur / 1000;
  const frameOf = (e) => {
    const top = e.args?.beginData?.stackTrace?.[0];
    return top ? `${top.functionName || '(anonymous)'}:${top.lineNumber}:${top.columnNumber}` : null;
  };
  // A layout or style recalculation with a script's stack was forced by that script, not done for a frame.
  const forced = mine
    .filter((e) => (e.name === 'Layout' || e.name === 'UpdateLayoutTree') && frameOf(e))
    .map((e) => ({
      name: e.name,
      ms: e.dur / 1000,
      at: frameOf(e),
      stack: e.args.beginData.stackTrace
        .slice(0, 6)
        .map((f) => f.functionName || '(anonymous)')
        .join(' < '),
      size:
        e.name === 'Layout'
          ? `${e.args.beginData.dirtyObjects}/${e.args.beginData.totalObjects} objects`
          : `${e.args.elementCount ?? '?'} elements`,
    }));
  const frames = mine
    .filter((e) => e.name === 'Layout' || e.name === 'UpdateLayoutTree')
    .filter((e) => !frameOf(e))
    .map((e) => ({
      name: e.name,
      ms: e.dur / 1000,
      size:
        e.name === 'Layout'
          ? `${e.args.beginData?.dirtyObjects}/${e.args.beginData?.totalObjects} objects`
          : `${e.args.elementCount ?? '?'} elements`,
    }));
  return { totals, forced, frames };
}

async function main() {
  const load = [loadText()];
  const record = (url, session) => ({
    'qev-uc-auth': JSON.stringify({
      state: {
        theme: 'light',
        apiBaseUrl: url,
        accessToken: session.token,
        refreshToken: null,
        userName: session.identity.display_name,
        userEmail: ANA,
        sipExtension: '1001',
        features: ['chat', 'contacts', 'settings'],
        agentNumber: session.current_context.agent_number,
        coordinationWS: `${url.replace('https', 'wss')}/ws`,
      },
      version: 2,
    }),
  });
  const { page, server, stop } = await hostSignedIn({
    email: ANA,
    records: record,
    path: '/chat',
    name: 'bench-chat',
  });
  try {
    const long = await rowId(page, LONG);
    const short = await rowId(page, SHORT);
    await server.json('/__control/messaging/seed', {
      method: 'POST',
      body: { conversation_id: Number(long), count: 10_000 },
    });

    // Cold: the first open after a start of the page.
    const coldTimes = [];
    for (let i = 0; i < COLD; i += 1) {
      await page.send('Page.reload', {});
      await sleep(300);
      await rowId(page, LONG);
      // The list has just been drawn: let the start's own work end before the click, as a user's would.
      await sleep(1000);
      coldTimes.push(await page.evaluate(openAndTime, [long, LONG]));
    }
    // Cold by a real pointer: the same start, the row reached and pressed by the engine's own input.
    const pointerTimes = [];
    for (let i = 0; i < POINTER; i += 1) {
      await page.send('Page.reload', {});
      await sleep(300);
      await rowId(page, LONG);
      await pointerAway(page);
      await sleep(1000);
      pointerTimes.push(await openByPointer(page, long, LONG));
    }
    // Warm: opened again after the short conversation.
    const openTimes = [];
    for (let i = 0; i < OPENINGS; i += 1) {
      await page.evaluate(openAndTime, [short, SHORT]);
      openTimes.push(await page.evaluate(openAndTime, [long, LONG]));
    }
    // The first also compiles the view's code and makes its text's font sizes, once per run of the host: with
    // 30 opens the p99 is the slowest, nearly always this one.
    const firstCold = coldTimes[0];
    coldTimes.sort((a, b) => a - b);
    pointerTimes.sort((a, b) => a - b);
    openTimes.sort((a, b) => a - b);
    if (TRACE) {
      await page.send('Page.reload', {});
      await sleep(300);
      await rowId(page, LONG);
      await pointerAway(page);
      await sleep(1000);
      const {
        value: ms,
        events,
        profile,
      } = await traced(page, () =>
        TRACE_POINTER ? openByPointer(page, long, LONG) : page.evaluate(openAndTime, [long, LONG]),
      );
      writeFileSync(TRACE, JSON.stringify({ traceEvents: events }));
      writeFileSync(`${TRACE}.cpuprofile`, JSON.stringify(profile));
      const { totals, forced, frames } = openFigures(events);
      console.log(
        `chat: one more cold open${TRACE_POINTER ? ' by the real pointer' : ''} traced into ${TRACE}: ${ms.toFixed(1)} ms; main thread by kind (ms):`,
      );
      for (const [name, t] of Object.entries(totals)
        .sort((a, b) => b[1] - a[1])
        .slice(0, 14))
        console.log(`  ${t.toFixed(1).padStart(7)}  ${name}`);
      console.log(`  forced by script (${forced.length}):`);
      for (const f of forced)
        console.log(`  ${f.ms.toFixed(1).padStart(7)}  ${f.name} (${f.size}) at ${f.at}: ${f.stack}`);
      console.log(`  for frames (${frames.length}):`);
      for (const f of frames) console.log(`  ${f.ms.toFixed(1).padStart(7)}  ${f.name} (${f.size})`);
      // The reload put the page back at its start: the warm opens and older pages below need it opened again.
      await page.evaluate(openAndTime, [long, LONG]);
    }

    // Scrolling up: one older page at a time, until OLDER messages were added above the newest page.
    await waitFor(
      () =>
        page.evaluate(
          (n) => document.querySelectorAll(`section[aria-label="${n}"] [data-msg-id]`).length > 0,
          LONG,
        ),
      30000,
      'the newest page',
    );
    await page.evaluate(() => {
      window.__longTasks = [];
      new PerformanceObserver((l) =>
        window.__longTasks.push(...l.getEntries().map((e) => e.duration)),
      ).observe({ type: 'longtask' });
    });
    // An older page is in once the thread above the newest page has grown: the drawn rows alone do not tell,
    // where the thread draws only the rows near what is seen.
    const pages = [];
    let older = 0;
    while (older < OLDER) {
      const figure = await page.evaluate(
        () =>
          new Promise((resolve) => {
            window.__longTasks = [];
            const scroller = document.querySelector('[data-testid="message-scroller"]');
            const height = scroller.scrollHeight;
            scroller.scrollTop = 0;
            scroller.dispatchEvent(new Event('scroll'));
            const started = performance.now();
            const wait = () => {
              if (scroller.scrollHeight > height || performance.now() - started > 10_000) {
                requestAnimationFrame(() =>
                  requestAnimationFrame(() => {
                    const all = [...scroller.querySelectorAll('[data-msg-id]')];
                    // The engine tells which rows skip their rendering only where it has checkVisibility (not in 102).
                    const laidOut =
                      typeof scroller.checkVisibility === 'function'
                        ? all.filter((r) =>
                            r.firstElementChild?.checkVisibility({ contentVisibilityAuto: true }),
                          ).length
                        : null;
                    resolve({
                      grew: scroller.scrollHeight > height,
                      rows: all.length,
                      laidOut,
                      longestTask: Math.max(0, ...window.__longTasks),
                    });
                  }),
                );
              } else setTimeout(wait, 5);
            };
            wait();
          }),
      );
      if (!figure.grew) break;
      older += OLDER_PAGE;
      pages.push(figure);
      await sleep(50);
    }
    load.push(loadText());

    const result = {
      cold_openings: COLD,
      cold_p50_ms: Number(percentile(coldTimes, 50).toFixed(1)),
      cold_p99_ms: Number(percentile(coldTimes, 99).toFixed(1)),
      cold_first_ms: Number(firstCold.toFixed(1)),
      pointer_openings: POINTER,
      pointer_p50_ms: POINTER ? Number(percentile(pointerTimes, 50).toFixed(1)) : null,
      pointer_p99_ms: POINTER ? Number(percentile(pointerTimes, 99).toFixed(1)) : null,
      openings: OPENINGS,
      open_p50_ms: Number(percentile(openTimes, 50).toFixed(1)),
      open_p99_ms: Number(percentile(openTimes, 99).toFixed(1)),
      older_pages: pages.length,
      longest_task_ms: Number(Math.max(0, ...pages.map((p) => p.longestTask)).toFixed(1)),
      long_tasks: pages.filter((p) => p.longestTask > 0).length,
      laid_out_max: pages.some((p) => p.laidOut === null)
        ? null
        : Math.max(0, ...pages.map((p) => p.laidOut)),
      older_messages: older,
      load_average: load,
    };
    if (process.argv.includes('--json')) console.log(JSON.stringify({ ...result, pages }));
    else {
      console.log(
        `chat, in the host's engine; load average (1, 5, 15 min) ${load[0]} before, ${load[1]} after`,
      );
      console.log(
        `chat: open the 10,000-message conversation cold (after a start) ${COLD} times: p50 ${result.cold_p50_ms} ms, p99 ${result.cold_p99_ms} ms (target p99 <= 100 ms)`,
      );
      console.log(
        `chat: the first of them, the first open since the host started: ${result.cold_first_ms} ms`,
      );
      if (POINTER)
        console.log(
          `chat: open it cold by a real pointer (moved onto the row and pressed at once) ${POINTER} times: p50 ${result.pointer_p50_ms} ms, p99 ${result.pointer_p99_ms} ms (target p99 <= 100 ms)`,
        );
      console.log(
        `chat: open it warm (again after another) ${OPENINGS} times: p50 ${result.open_p50_ms} ms, p99 ${result.open_p99_ms} ms`,
      );
      console.log(`chat: ${pages.length} older pages (${older} older messages):`);
      pages.forEach((p, i) =>
        console.log(
          `  page ${i + 1}: rows drawn ${p.rows}, laid out ${p.laidOut ?? 'not told by this engine'}, longest task ${p.longestTask.toFixed(1)} ms`,
        ),
      );
      console.log(
        `chat: longest task ${result.longest_task_ms} ms, pages with a long task ${result.long_tasks} (target none over 50 ms), laid-out bubbles at most ${result.laid_out_max ?? 'not told by this engine'}`,
      );
    }
  } finally {
    await stop();
  }
}

await main();
console.log('How to read these figures, and the latest ones: docs/performance.md');

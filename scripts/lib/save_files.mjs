// Saving a file through the real host the way the pages do: the host's own save dialog, answered as a user
// would, then the page's own file write (the seam the pages save through: Base64 on the bridge, a larger
// file in pieces). Shared by the host's
// end-to-end run of saved files and the save benchmark.
import { createHash } from 'node:crypto';

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** Puts `bytes` into the page as a Uint8Array, outside of anything that is timed. */
export async function giveBytes(page, bytes) {
  const text = Buffer.from(bytes).toString('base64');
  // In pieces: one DevTools message of tens of megabytes is slow to build on both sides.
  await page.evaluate(() => (window.__qlmSaveParts = []));
  const piece = 8 << 20;
  for (let i = 0; i < text.length; i += piece)
    await page.evaluate((p) => window.__qlmSaveParts.push(p), text.slice(i, i + piece));
  await page.evaluate(() => {
    const binary = atob(window.__qlmSaveParts.join(''));
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
    window.__qlmSaveBytes = out;
    delete window.__qlmSaveParts;
    return out.length;
  });
}

/**
 * Opens the save dialog with `defaultPath` and `filters`, answers it with `answerPath`, then writes the
 * page's bytes (given by `giveBytes`) to the path the dialog returned. From the dialog's answer until the
 * write is answered it measures the time, the page's long tasks (50 ms and over, as the browser reports
 * them) and the longest gap between the turns of a task loop (the page's longest busy stretch).
 * Returns {path, ok, error, ms, longTaskMs, longestGapMs, seen} with `seen` the dialog as it was shown.
 */
export async function saveThroughDialog(page, { defaultPath, filters = [], answerPath }) {
  const queued = await page.call('e2e_dialog_answers', { answers: [{ path: answerPath }] });
  if (!queued.ok) throw new Error(`dialog answers not queued: ${queued.error}`);
  const outcome = await page.evaluate(
    async ([name, list]) => {
      const host = window.__qlmHost;
      const path = await host.pluginCall('dialog', 'save', { defaultPath: name, filters: list });
      if (typeof path !== 'string') return { path, ok: false, error: 'no path chosen' };
      let longTaskMs = 0;
      const observer = new PerformanceObserver((l) => {
        for (const e of l.getEntries()) longTaskMs = Math.max(longTaskMs, e.duration);
      });
      observer.observe({ entryTypes: ['longtask'] });
      let last = performance.now();
      let longestGapMs = 0;
      let beating = true;
      const beat = new MessageChannel();
      beat.port1.onmessage = () => {
        const now = performance.now();
        longestGapMs = Math.max(longestGapMs, now - last);
        last = now;
        if (beating) beat.port2.postMessage(0);
      };
      beat.port2.postMessage(0);
      const started = performance.now();
      let ok = true;
      let error = '';
      try {
        await host.writeFile(path, window.__qlmSaveBytes);
      } catch (e) {
        ok = false;
        error = String(e?.message ?? e);
      }
      const ms = performance.now() - started;
      await new Promise((r) => setTimeout(r, 20));
      beating = false;
      for (const e of observer.takeRecords()) longTaskMs = Math.max(longTaskMs, e.duration);
      observer.disconnect();
      return { path, ok, error, ms, longTaskMs, longestGapMs };
    },
    [defaultPath, filters],
  );
  const seen = await page.call('e2e_dialogs_seen');
  return { ...outcome, seen: seen.ok ? seen.value.at(-1) : null };
}

import type { Page } from '@playwright/test';

// Watches elements every animation frame and reports how far each one's drawn box ever got from where it
// was first drawn: the check behind "nothing moves under the pointer" while live data arrives.

export interface Drift {
  /** Element name → the largest distance (px) of its box's corners from its first drawn box. */
  moved: Record<string, number>;
  frames: number;
}

/**
 * Starts sampling; `selectors` maps a name to a CSS selector, and `attr` names each match by that attribute
 * ("text": by its accessible name or text, with its count among matches of the same text), else by its place.
 */
export async function startSampling(page: Page, selectors: Record<string, string>, attr?: string) {
  await page.evaluate(
    ({ selectors, attr }) => {
      const w = window as unknown as {
        __drift: { stop: boolean; first: Map<string, DOMRect>; moved: Map<string, number>; frames: number };
      };
      const state = {
        stop: false,
        first: new Map<string, DOMRect>(),
        moved: new Map<string, number>(),
        frames: 0,
      };
      w.__drift = state;
      const sample = () => {
        if (state.stop) return;
        state.frames += 1;
        for (const [name, selector] of Object.entries(selectors)) {
          const seen = new Map<string, number>();
          document.querySelectorAll(selector).forEach((el, i) => {
            let id = String(i);
            if (attr === 'text') {
              const text = (el.getAttribute('aria-label') || el.textContent || '').trim();
              seen.set(text, (seen.get(text) ?? 0) + 1);
              id = `${text}#${seen.get(text)}`;
            } else if (attr && el.getAttribute(attr)) id = el.getAttribute(attr)!;
            const key = `${name}:${id}`;
            const box = el.getBoundingClientRect();
            const first = state.first.get(key);
            if (!first) {
              state.first.set(key, box);
              state.moved.set(key, 0);
              return;
            }
            const d = Math.max(
              Math.abs(box.left - first.left),
              Math.abs(box.top - first.top),
              Math.abs(box.right - first.right),
              Math.abs(box.bottom - first.bottom),
            );
            state.moved.set(key, Math.max(state.moved.get(key) ?? 0, d));
          });
        }
        requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    },
    { selectors, attr },
  );
}

export async function stopSampling(page: Page): Promise<Drift> {
  return page.evaluate(() => {
    const w = window as unknown as { __drift: { stop: boolean; moved: Map<string, number>; frames: number } };
    w.__drift.stop = true;
    return { moved: Object.fromEntries(w.__drift.moved), frames: w.__drift.frames };
  });
}

/**
 * The clock of the agent lists. Their rows are drawn again only when what they show changes; the times in
 * them change every second, and a clock's move rewrites those texts where they stand. A time text is drawn
 * again only when the seconds change more than its digits (a rule's pill appearing, a colour).
 *
 * The clock is one object per list, handed down once: giving the parts the time itself would make React
 * look through every row of the list for them at each second.
 */
import {
  createContext,
  useContext,
  useLayoutEffect,
  useReducer,
  useRef,
  useState,
  type ReactNode,
  type RefObject,
} from 'react';
import { elapsedSeconds } from '../data/metrics';

type Tick = (now: number) => void;

/** Seconds from which a time takes more than two digits of hours, and so more room. */
export const WIDE_TIME_SECS = 100 * 3600;

class ListTicker {
  private readonly ticks = new Set<Tick>();

  constructor(public now: number) {}

  add(tick: Tick): () => void {
    this.ticks.add(tick);
    return () => {
      this.ticks.delete(tick);
    };
  }

  move(now: number): void {
    this.now = now;
    for (const tick of this.ticks) tick(now);
  }
}

const TickerContext = createContext(new ListTicker(0));

/** The clock of the list below, at `now`. */
export function ListClock({ now, children }: { now: number; children: ReactNode }) {
  const [ticker] = useState(() => new ListTicker(now));
  // The parts drawn in this render read the new time here; the others are rewritten once the commit is done
  // (this layout effect runs after those of the parts below it).
  ticker.now = now;
  useLayoutEffect(() => ticker.move(now), [ticker, now]);
  return <TickerContext.Provider value={ticker}>{children}</TickerContext.Provider>;
}

/**
 * Seconds since `since` on the list's clock. `lookOf` tells what besides the text the seconds decide: the part
 * is drawn again when a clock move changes it (compared with Object.is), and otherwise only the text of the
 * element in `textRef` (one holding nothing but that text) is rewritten with `textOf` (null: left as drawn).
 */
export function useListSeconds(
  since: string | null | undefined,
  lookOf: (secs: number) => unknown,
  textOf: ((secs: number) => string) | null,
): { secs: number; textRef: RefObject<HTMLSpanElement | null> } {
  const ticker = useContext(TickerContext);
  const textRef = useRef<HTMLSpanElement | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const secs = elapsedSeconds(since, ticker.now);
  const look = lookOf(secs);
  useLayoutEffect(
    () =>
      ticker.add((now) => {
        const s = elapsedSeconds(since, now);
        if (!Object.is(lookOf(s), look)) {
          redraw();
          return;
        }
        const el = textRef.current;
        if (!el || !textOf) return;
        const text = textOf(s);
        // The text node React made stays: React writes its next text into the same node.
        const node = el.firstChild;
        if (node && node === el.lastChild && node.nodeType === Node.TEXT_NODE) {
          if (node.nodeValue !== text) node.nodeValue = text;
        } else if (el.textContent !== text) el.textContent = text;
      }),
    [ticker, since, look, lookOf, textOf],
  );
  return { secs, textRef };
}

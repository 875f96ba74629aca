import { createContext, useContext, useSyncExternalStore } from 'react';
import { flushSync } from 'react-dom';
import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';

/**
 * What the page hands every view of the canvas; every change goes back through it. It stays the same object
 * while the page is neither edited nor presented, so the splits are not drawn again at each feed frame.
 */
export interface CanvasContext {
  editing: boolean;
  presentation: boolean;
  changeWidget(leafId: string, change: (widget: Widget) => void): void;
  setWidget(leafId: string, widget: Widget | null): void;
  setSizes(splitId: string, shares: number[]): void;
  splitCard(leafId: string, dir: 'row' | 'col'): void;
  removeCard(leafId: string): void;
  configure(leafId: string): void;
  openAgent?: (agentNumber: string) => void;
}

export const SPLITTER_PX = 10;
export const MIN_PANE_PX = 140;

/** The time a frame gives the cards' turns, their script and their layout. */
export const CARD_TURN_MS = 8;

/**
 * The dashboard's data record as the cards read it. It changes at every feed frame; a context holding the record
 * itself would make React search every memoized part below the cards for readers at each change, so the context
 * holds this store, which stays, and the cards subscribe to it.
 * The cards are told in turns, a few per animation frame: drawn all in one task, twelve cards' script and then
 * their layout each held the page past a frame at every second of a busy feed. A card that waits keeps its
 * place, and reads the latest record when its turn comes.
 */
export class CanvasDataStore {
  private readonly listeners = new Set<() => void>();
  private readonly due = new Set<() => void>();
  /** What each card's last turn took: a card that would not fit in what is left of a frame waits for the next. */
  private readonly cost = new Map<() => void, number>();
  private frame = 0;

  constructor(public data: DashboardData) {}

  readonly get = (): DashboardData => this.data;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
      this.due.delete(listener);
      this.cost.delete(listener);
    };
  };

  /** Tells the readers that were not drawn with the latest record, in turns from the next frame. */
  notify(): void {
    for (const listener of this.listeners) this.due.add(listener);
    if (this.due.size > 0 && this.frame === 0) this.frame = requestAnimationFrame(this.turn);
  }

  private readonly turn = (): void => {
    this.frame = 0;
    const started = performance.now();
    let at = started;
    for (const listener of this.due) {
      if (at > started && at - started + (this.cost.get(listener) ?? 0) > CARD_TURN_MS) break;
      this.due.delete(listener);
      flushSync(listener);
      // Laid out here, not after the callback: the frame would lay the card out anyway, and a card's layout
      // (a table of agents) can cost more than its script, so its turn must count it.
      void document.documentElement.offsetHeight;
      const now = performance.now();
      this.cost.set(listener, now - at);
      at = now;
    }
    if (this.due.size > 0) this.frame = requestAnimationFrame(this.turn);
  };
}

export const CanvasDataContext = createContext<CanvasDataStore | null>(null);

export function useCanvasData(): DashboardData {
  const store = useContext(CanvasDataContext);
  if (!store) throw new Error('a dashboard card drawn outside its canvas');
  return useSyncExternalStore(store.subscribe, store.get);
}

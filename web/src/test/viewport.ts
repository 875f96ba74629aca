/**
 * A stand-in for window.matchMedia that answers "(max-width: Npx)" and "(min-width: Npx)" queries for a
 * width the test sets, and tells the lists that change. Install it before the modules under test load
 * (from vi.hoisted), since media-query lists may be created at module load.
 */
type Listener = (event: { matches: boolean }) => void;

interface FakeList {
  media: string;
  matches: boolean;
  listeners: Set<Listener>;
}

function evaluate(query: string, width: number): boolean {
  const max = /max-width:\s*([\d.]+)px/.exec(query);
  const min = /min-width:\s*([\d.]+)px/.exec(query);
  if (max && width > Number(max[1])) return false;
  if (min && width < Number(min[1])) return false;
  return !!(max || min);
}

export function installViewport(initialWidth = 1280) {
  let width = initialWidth;
  const lists: FakeList[] = [];
  const matchMedia = (media: string) => {
    const list: FakeList = { media, matches: evaluate(media, width), listeners: new Set() };
    lists.push(list);
    return {
      media,
      get matches() {
        return list.matches;
      },
      addEventListener: (_type: string, fn: Listener) => list.listeners.add(fn),
      removeEventListener: (_type: string, fn: Listener) => list.listeners.delete(fn),
      addListener: (fn: Listener) => list.listeners.add(fn),
      removeListener: (fn: Listener) => list.listeners.delete(fn),
      onchange: null,
      dispatchEvent: () => true,
    };
  };
  Object.defineProperty(window, 'matchMedia', { configurable: true, writable: true, value: matchMedia });
  return {
    setWidth(next: number) {
      width = next;
      for (const list of lists) {
        const matches = evaluate(list.media, width);
        if (matches === list.matches) continue;
        list.matches = matches;
        for (const fn of [...list.listeners]) fn({ matches });
      }
    },
  };
}

/**
 * Runs `fn` once the page has nothing left to do (at the latest after a second), and answers what cancels it:
 * for requests whose answers can wait, so that sending them holds up no frame the user waits for (sending
 * one takes the page's main thread a few milliseconds).
 */
export function whenIdle(fn: () => void): () => void {
  if (typeof requestIdleCallback === 'undefined') {
    const timer = setTimeout(fn);
    return () => clearTimeout(timer);
  }
  const id = requestIdleCallback(fn, { timeout: 1000 });
  return () => cancelIdleCallback(id);
}

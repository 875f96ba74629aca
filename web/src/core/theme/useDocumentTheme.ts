import { useSyncExternalStore } from 'react';

// The colour tokens follow the document element's `data-theme`, which the app sets after a render that read
// the session's theme: what mixes those tokens in code reads them once the attribute has changed.
const read = () =>
  typeof document === 'undefined' ? '' : (document.documentElement.getAttribute('data-theme') ?? '');

function subscribe(onChange: () => void): () => void {
  if (typeof MutationObserver === 'undefined') return () => undefined;
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  return () => observer.disconnect();
}

/** The theme the document's colour tokens are in now; a change draws the caller again. */
export function useDocumentTheme(): string {
  return useSyncExternalStore(subscribe, read, read);
}

import { useId } from 'react';

/** An id prefix unique to one chart, usable inside url(#…) references. */
export function useSvgId(): string {
  return `g${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
}

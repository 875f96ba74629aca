// The bound on a hub message, shared by the page's client and the hub's worker; the worker's side of the
// script imports this module and not the client, so it evaluates none of the page's hub code.

/**
 * The longest hub message read, in UTF-16 code units. The largest the hub sends in earnest (the queue
 * figures of 200 queues with their callers) is about 0.4 MB; one ten times that is nothing a reader
 * wants, and splitting, parsing and checking it would hold the page, the phone included.
 */
export const MAX_MESSAGE_CHARS = 4 * 1024 * 1024;

/** What the log may tell of a message over the bound. */
export type OversizedNote = { length: number; event?: string };

/** Only its length and, when it is near the start, its event's name: never a value. */
export function oversizedNote(text: string): OversizedNote {
  return { length: text.length, event: /"event" *: *"([\w.]{1,100})"/.exec(text.slice(0, 1000))?.[1] };
}

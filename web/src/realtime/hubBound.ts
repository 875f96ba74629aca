// The bound on a hub message and the reading of one, shared by the page's client and the hub's worker; the
// worker's side of the script imports this module and not the client, so it evaluates none of the page's
// hub code.
import { checkShape, isRecord } from '../core/guard/shape';
import { hubEventShape } from './hubEventShapes';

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

/** What the log may tell of an event left out, or applied without some members: names, never values. */
export type HubNote = { invalid: string; field: string } | { dropped: string; fields: string[] };

/** One hub message read: its frames, checked, and what the log is to tell of them. */
export interface ReadMessage {
  frames: Record<string, unknown>[];
  notes: HubNote[];
}

/**
 * One frame as its readers may take it: an event checked against its shape, every text cut to its kind's
 * length. An event that fails keeps only its time (the server clock reads every frame's).
 */
export function checkFrame(frame: Record<string, unknown>, notes: HubNote[]): Record<string, unknown> {
  if (frame.type !== 'event' || !isRecord(frame.payload)) return frame;
  const payload = frame.payload;
  const event = payload.event;
  const shape = typeof event === 'string' ? hubEventShape(event) : null;
  if (!shape) return frame;
  const checked = checkShape(shape, payload.data, 'data');
  if (!checked.ok) {
    notes.push({ invalid: event as string, field: checked.field });
    return { type: 'invalid', timestamp: frame.timestamp };
  }
  if (checked.dropped.length > 0) notes.push({ dropped: event as string, fields: checked.dropped });
  return checked.value === payload.data ? frame : { ...frame, payload: { ...payload, data: checked.value } };
}

/**
 * Splits one hub message at its line feeds, parses each line and checks each frame. The hub's worker runs
 * this, so that a message of megabytes is read off the page's thread and the page is handed only what it
 * keeps; the page's own socket runs it where no worker serves. Lines that are not JSON records are skipped.
 */
export function readHubMessage(text: string): ReadMessage {
  const frames: Record<string, unknown>[] = [];
  const notes: HubNote[] = [];
  for (const line of text.split('\n')) {
    if (line.trim() === '') continue;
    let frame: unknown;
    try {
      frame = JSON.parse(line);
    } catch {
      continue;
    }
    if (isRecord(frame)) frames.push(checkFrame(frame, notes));
  }
  return { frames, notes };
}

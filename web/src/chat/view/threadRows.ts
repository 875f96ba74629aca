import type { ChatMessage } from '../../session/records/chat';
import { dayKey, formatDayLabel } from '../model/dates';

/** One row of the thread: a day separator, a system line or a bubble. */
export interface ThreadRowOf {
  key: string;
  /** Height in px assumed until the row is drawn and measured. */
  estimate: number;
  node: 'day' | 'system' | 'bubble';
  label?: string;
  message?: ChatMessage;
}

/** A row's height before it is drawn: near enough that the scrollbar does not jump much when it is. */
function estimateRowHeight(node: 'day' | 'system' | 'bubble', m: ChatMessage): number {
  if (node !== 'bubble') return node === 'day' ? 40 : 26;
  return 54 + Math.floor((m.content ?? '').length / 70) * 19 + 72 * (m.attachments?.length ?? 0);
}

// A message keeps its day and its row from one list to the next (a changed message is a new object): an
// older page put in front of a long thread works out only its own rows, not the whole thread's again.
const rowOf = new WeakMap<ChatMessage, { day: string; row: ThreadRowOf }>();

/** The rows of messages in display order: a day separator before the first message of each local day. */
export function threadRows(messages: readonly ChatMessage[]): ThreadRowOf[] {
  const out: ThreadRowOf[] = [];
  let lastDay: string | null = null;
  for (const m of messages) {
    let known = rowOf.get(m);
    if (!known) {
      const node = m.message_type === 'system' ? 'system' : 'bubble';
      known = {
        day: dayKey(m.created_at),
        row: { key: `m-${m.id}`, estimate: estimateRowHeight(node, m), node, message: m },
      };
      rowOf.set(m, known);
    }
    if (known.day !== lastDay)
      out.push({
        key: `d-${known.day}-${m.id}`,
        estimate: estimateRowHeight('day', m),
        node: 'day',
        label: formatDayLabel(m.created_at),
      });
    lastDay = known.day;
    out.push(known.row);
  }
  return out;
}

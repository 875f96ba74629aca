import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../../session/records/chat';
import { threadRows } from './threadRows';

const at = (day: number, hour: number) => new Date(2025, 2, day, hour).toISOString();
const msg = (id: number, day: number, hour = 9, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  conversation_id: 1,
  content: `m${id}`,
  message_type: 'text',
  created_at: at(day, hour),
  ...extra,
});
/** Each row as the screen shows it: a separator by its label, a message by its id. */
const shape = (messages: ChatMessage[]) =>
  threadRows(messages).map((r) => (r.node === 'day' ? r.label : `${r.node} ${r.message!.id}`));

describe('threadRows', () => {
  it('puts one separator before the first message of each day, and system lines as their own rows', () => {
    expect(shape([msg(1, 3), msg(2, 3, 15, { message_type: 'system' }), msg(3, 4), msg(4, 4, 20)])).toEqual([
      '03/03/2025',
      'bubble 1',
      'system 2',
      '04/03/2025',
      'bubble 3',
      'bubble 4',
    ]);
  });

  it('an older page put in front moves the separator of a shared day above it, and keeps the other rows', () => {
    const newest = [msg(10, 4, 8), msg(11, 4, 9), msg(12, 5)];
    const before = threadRows(newest);
    const after = threadRows([msg(7, 3, 22), msg(8, 4, 6), msg(9, 4, 7), ...newest]);
    expect(after.map((r) => (r.node === 'day' ? r.label : r.message!.id))).toEqual([
      '03/03/2025',
      7,
      '04/03/2025',
      8,
      9,
      10,
      11,
      '05/03/2025',
      12,
    ]);
    // The rows of the messages already shown are the same objects, so their keys and estimates hold.
    for (const row of before.filter((r) => r.node !== 'day')) expect(after).toContain(row);
  });

  it('a changed message (a new object) gets a row of its own', () => {
    const first = msg(1, 3);
    const [, row] = threadRows([first]);
    const [, again] = threadRows([{ ...first, content: 'x'.repeat(140) }]);
    expect(again).not.toBe(row);
    expect(again.estimate).toBeGreaterThan(row.estimate);
  });
});

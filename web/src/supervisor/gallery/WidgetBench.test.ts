import { describe, expect, it } from 'vitest';
import { benchWidget } from './WidgetBench';

describe('widget bench address', () => {
  it.each([
    ['type=hero', { type: 'hero', format: '', queues: [], title: '' }],
    ['type=agents&format=cards', { type: 'agents', format: 'cards', queues: [], title: '' }],
    [
      `widget=${encodeURIComponent(JSON.stringify({ type: 'chats', format: 'table', chatQueues: [3] }))}`,
      { type: 'chats', format: 'table', queues: [], title: '', chatQueues: [3] },
    ],
    ['widget=%7Bnot-json&type=kpis', { type: 'kpis', format: '', queues: [], title: '' }],
    ['widget=%5B1%5D&type=kpis', { type: 'kpis', format: '', queues: [], title: '' }],
  ])('reads %s', (query, widget) => {
    expect(benchWidget(new URLSearchParams(query))).toEqual(widget);
  });
});

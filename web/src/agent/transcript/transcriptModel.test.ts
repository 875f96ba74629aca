import { describe, expect, it } from 'vitest';
import {
  manualDoneTexts,
  newTranscriptSession,
  parseCallSummary,
  parseTranscriptSegments,
  reduceTranscript,
  toggleSummaryItem,
  type TranscriptSession,
} from './transcriptModel';
import { useTranscriptStore } from './transcriptStore';

const ID = 'lk-1';
const seg = (data: Record<string, unknown>) => ['transcript.segment', { linked_id: ID, ...data }] as const;

function run(
  events: ReadonlyArray<readonly [string, Record<string, unknown>]>,
  from: TranscriptSession | null = null,
) {
  return events.reduce<TranscriptSession | null>((s, [e, d]) => reduceTranscript(s, e, d), from);
}

const live = () =>
  run([
    [
      'transcript.started',
      { linked_id: ID, direction: 'inbound', remote_number: '1199', started_at: '2026-03-02T12:00:00Z' },
    ],
    seg({ speaker: 'customer', seq: 1, text: ' Olá ', start: 1, end: 2 }),
    seg({ speaker: 'agent', seq: 2, text: 'Bom dia', partial: true, result_id: 'r2' }),
  ]) as TranscriptSession;

describe('reduceTranscript: no-ops give back the same session', () => {
  it.each([
    ['no linked id', 'transcript.segment', { speaker: 'agent', seq: 9, text: 'x' }],
    ['a final sent twice', 'transcript.segment', { linked_id: ID, speaker: 'customer', seq: 1, text: 'Olá' }],
    [
      'a partial after its final',
      'transcript.segment',
      { linked_id: ID, speaker: 'customer', seq: 1, text: 'Ol', partial: true },
    ],
    [
      'an empty partial',
      'transcript.segment',
      { linked_id: ID, speaker: 'customer', seq: 5, text: '  ', partial: true },
    ],
    [
      'an empty final without a partial of that speaker',
      'transcript.segment',
      { linked_id: ID, speaker: 'customer', seq: 6, text: '' },
    ],
    ['a summary of another call', 'transcript.summary', { linked_id: 'other', summary: { summary: 'x' } }],
    ['a summary without text', 'transcript.summary', { linked_id: ID, summary: { summary: ' ' } }],
    ['the end of another call', 'transcript.ended', { linked_id: 'other', reason: 'hangup' }],
    ['an unknown event', 'transcript.whatever', { linked_id: ID }],
  ])('%s', (_name, event, data) => {
    const s = live();
    expect(reduceTranscript(s, event, data)).toBe(s);
  });

  it('summary and ended never create a session', () => {
    expect(
      reduceTranscript(null, 'transcript.summary', { linked_id: ID, summary: { summary: 'x' } }),
    ).toBeNull();
    expect(reduceTranscript(null, 'transcript.ended', { linked_id: ID })).toBeNull();
  });
});

describe('reduceTranscript: changes', () => {
  it('keeps one partial per speaker and appends finals in arrival order', () => {
    let s = live();
    expect(s.segments.map((x) => x.text)).toEqual(['Olá']);
    expect(s.partial.agent).toEqual({ seq: 2, resultId: 'r2', text: 'Bom dia' });
    s = run(
      [
        seg({ speaker: 'customer', seq: 3, text: 'Qu', partial: true }),
        seg({ speaker: 'customer', seq: 3, text: 'Quero', partial: true }),
      ],
      s,
    )!;
    expect(s.partial.customer?.text).toBe('Quero');
    expect(s.partial.agent?.text).toBe('Bom dia');
    // The final of the agent's partial seq clears only the agent's partial.
    s = run([seg({ speaker: 'agent', seq: 2, text: 'Bom dia, senhor' })], s)!;
    expect(s.partial.agent).toBeUndefined();
    expect(s.partial.customer?.text).toBe('Quero');
    // An empty final clears its speaker's partial only.
    s = run([seg({ speaker: 'customer', seq: 4, text: '' })], s)!;
    expect(s.partial).toEqual({});
    expect(s.segments.map((x) => x.seq)).toEqual([1, 2]);
    // seq 0 is never a repeat.
    s = run([seg({ speaker: 'agent', text: 'a' }), seg({ speaker: 'agent', seq: 0, text: 'a' })], s)!;
    expect(s.segments.map((x) => x.seq)).toEqual([1, 2, 0, 0]);
    expect(s.lastSeq).toBe(3);
  });

  it('another call replaces the session, a second start empties the call', () => {
    const s = live();
    const other = reduceTranscript(s, 'transcript.segment', {
      linked_id: 'lk-2',
      seq: 1,
      text: 'Oi',
      speaker: 'agent',
    })!;
    expect(other.linkedId).toBe('lk-2');
    expect(other.segments).toHaveLength(1);
    const emptied = reduceTranscript(
      { ...s, queueLabel: 'Suporte', summary: parseCallSummary({ summary: 'x' }) },
      'transcript.started',
      { linked_id: ID },
    )!;
    expect(emptied).toMatchObject({ segments: [], summary: null, queueLabel: '', remoteNumber: '' });
    const fresh = reduceTranscript(s, 'transcript.segment', {
      linked_id: 'lk-3',
      seq: 1,
      text: '',
      partial: true,
    })!;
    expect(fresh).toMatchObject({ linkedId: 'lk-3', segments: [], showToAgent: true });
  });

  it('a snapshot replaces the lines, revives an ended session and keeps a held summary', () => {
    const summary = parseCallSummary({ summary: 'Resumo', items: [{ text: 'a', status: 'done' }] });
    const ended = reduceTranscript({ ...live(), summary }, 'transcript.ended', {
      linked_id: ID,
      reason: 'hangup',
    })!;
    expect(ended).toMatchObject({ ended: true, endReason: 'hangup', partial: {} });
    const snap = reduceTranscript(ended, 'transcript.snapshot', {
      linked_id: ID,
      seq: 2,
      segments: [{ text: 'um' }, { text: '' }, { text: 'três', seq: 0, speaker: 'agent' }, 'x'],
    })!;
    expect(snap.segments.map((x) => [x.seq, x.speaker, x.text])).toEqual([
      [1, 'customer', 'um'],
      [3, 'agent', 'três'],
    ]);
    expect(snap).toMatchObject({ ended: false, endReason: '', lastSeq: 3, summary, remoteNumber: '1199' });
  });

  it('unavailable keeps the lines and ends; show_to_agent false only when exactly false', () => {
    const s = reduceTranscript(live(), 'transcript.unavailable', { linked_id: ID, show_to_agent: false })!;
    expect(s).toMatchObject({ unavailable: 'unknown', ended: true, showToAgent: false });
    expect(s.segments).toHaveLength(1);
    expect(
      reduceTranscript(null, 'transcript.started', { linked_id: ID, show_to_agent: 'false' })?.showToAgent,
    ).toBe(true);
  });
});

describe('summaries', () => {
  it('parses the summary and its items', () => {
    expect(parseCallSummary(null)).toBeNull();
    expect(parseCallSummary({ summary: '  ' })).toBeNull();
    const s = parseCallSummary({
      summary: ' Cliente sem entrega ',
      items: [
        { text: 'Pedido', status: 'done', manual: true },
        { text: ' ' },
        null,
        { text: 'Prazo', status: 'DONE', manual: 'true' },
      ],
      lines: '4',
      by: 7,
    });
    expect(s).toMatchObject({
      summary: 'Cliente sem entrega',
      items: [
        { text: 'Pedido', status: 'done', manual: true },
        { text: 'Prazo', status: 'pending', manual: false },
      ],
      lines: 4,
      by: '7',
    });
    expect(Date.parse(s?.generatedAt ?? '')).not.toBeNaN();
  });

  it('ticks and unticks by hand; only hand-ticked done items go back to the server', () => {
    const base = {
      ...newTranscriptSession(ID),
      summary: parseCallSummary({ summary: 'x', items: [{ text: 'a', status: 'done' }, { text: 'b' }] }),
    };
    expect(toggleSummaryItem(base, 5)).toBe(base);
    const none = newTranscriptSession(ID);
    expect(toggleSummaryItem(none, 0)).toBe(none);
    const ticked = toggleSummaryItem(base, 1);
    expect(ticked.summary?.items[1]).toEqual({ text: 'b', status: 'done', manual: true });
    expect(manualDoneTexts(ticked)).toEqual(['b']);
    expect(manualDoneTexts(toggleSummaryItem(ticked, 1))).toEqual([]);
    expect(manualDoneTexts(null)).toEqual([]);
  });

  it('segments without a list give none', () => expect(parseTranscriptSegments('x', 0)).toEqual([]));
});

describe('store', () => {
  it('opens for a new call by showToAgent and keeps the flag for the same call', () => {
    const store = useTranscriptStore.getState();
    store.reset();
    store.apply('transcript.started', { linked_id: 'a' });
    expect(useTranscriptStore.getState().open).toBe(true);
    store.setOpen(false);
    store.apply('transcript.started', { linked_id: 'a' });
    expect(useTranscriptStore.getState().open).toBe(false);
    store.apply('transcript.started', { linked_id: 'b', show_to_agent: false });
    expect(useTranscriptStore.getState()).toMatchObject({ open: false, session: { linkedId: 'b' } });
    store.patch({ queueLabel: 'x' }, 'a');
    expect(useTranscriptStore.getState().session?.queueLabel).toBe('');
    store.patch({ queueLabel: 'Suporte' }, 'b');
    expect(useTranscriptStore.getState().session?.queueLabel).toBe('Suporte');
  });
});

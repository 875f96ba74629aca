/**
 * One call's live transcript as the hub sends it, and the pure reducer that applies one event. Records are
 * never changed in place, and an event that changes nothing gives back the very record it was given:
 * callers compare references to tell.
 */
import { isRecord } from '../../core/guard/shape';

export type Speaker = 'agent' | 'customer';

export interface TranscriptSegment {
  seq: number;
  speaker: Speaker;
  start: number;
  end: number;
  text: string;
}

export interface TranscriptPartial {
  seq: number;
  resultId: string;
  text: string;
}

export interface CallSummaryItem {
  text: string;
  status: 'done' | 'pending';
  manual: boolean;
}

export interface CallSummary {
  summary: string;
  items: CallSummaryItem[];
  lines: number;
  generatedAt: string;
  by: string;
}

export interface TranscriptSession {
  linkedId: string;
  direction: string;
  agentChannel: string;
  callerExt: string;
  calleeExt: string;
  agentNumber: string;
  remoteNumber: string;
  queueLabel: string;
  showToAgent: boolean;
  startedAt: string;
  segments: TranscriptSegment[];
  partial: Partial<Record<Speaker, TranscriptPartial>>;
  lastSeq: number;
  ended: boolean;
  endReason: string;
  endedAt: string;
  unavailable: string;
  summary: CallSummary | null;
  summaryBusy: boolean;
  summaryError: string;
}

type Data = Record<string, unknown>;

export function toText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value == null) return '';
  return String(value);
}

export function toNumber(value: unknown): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

export function newTranscriptSession(linkedId: string): TranscriptSession {
  return {
    linkedId,
    direction: '',
    agentChannel: '',
    callerExt: '',
    calleeExt: '',
    agentNumber: '',
    remoteNumber: '',
    queueLabel: '',
    showToAgent: true,
    startedAt: '',
    segments: [],
    partial: {},
    lastSeq: 0,
    ended: false,
    endReason: '',
    endedAt: '',
    unavailable: '',
    summary: null,
    summaryBusy: false,
    summaryError: '',
  };
}

const HEADER_FIELDS: Array<[string, keyof TranscriptSession]> = [
  ['direction', 'direction'],
  ['agent_channel', 'agentChannel'],
  ['caller_ext', 'callerExt'],
  ['callee_ext', 'calleeExt'],
  ['agent_number', 'agentNumber'],
  ['remote_number', 'remoteNumber'],
  ['started_at', 'startedAt'],
];

export function applyTranscriptHeader(session: TranscriptSession, data: Data): TranscriptSession {
  const next: TranscriptSession = { ...session, showToAgent: data.show_to_agent !== false };
  for (const [from, to] of HEADER_FIELDS) {
    const value = toText(data[from]);
    if (value !== '') (next as unknown as Record<string, unknown>)[to] = value;
  }
  return next;
}

const speakerOf = (value: unknown): Speaker => (value === 'agent' ? 'agent' : 'customer');

export function parseTranscriptSegments(value: unknown, base: number): TranscriptSegment[] {
  if (!Array.isArray(value)) return [];
  const out: TranscriptSegment[] = [];
  value.forEach((raw, i) => {
    const el = isRecord(raw) ? raw : {};
    const text = toText(el.text).trim();
    if (!text) return;
    out.push({
      seq: toNumber(el.seq) || base + i + 1,
      speaker: speakerOf(el.speaker),
      start: toNumber(el.start),
      end: toNumber(el.end),
      text,
    });
  });
  return out;
}

export function parseCallSummary(value: unknown): CallSummary | null {
  if (!isRecord(value)) return null;
  const summary = toText(value.summary).trim();
  if (!summary) return null;
  const items: CallSummaryItem[] = [];
  if (Array.isArray(value.items)) {
    for (const raw of value.items) {
      const el = isRecord(raw) ? raw : {};
      const text = toText(el.text).trim();
      if (!text) continue;
      items.push({ text, status: el.status === 'done' ? 'done' : 'pending', manual: el.manual === true });
    }
  }
  return {
    summary,
    items,
    lines: toNumber(value.lines),
    generatedAt: toText(value.generated_at) || new Date().toISOString(),
    by: toText(value.by),
  };
}

export function toggleSummaryItem(session: TranscriptSession, index: number): TranscriptSession {
  const summary = session.summary;
  const item = summary?.items[index];
  if (!summary || !item) return session;
  const items = summary.items.slice();
  items[index] =
    item.status === 'done'
      ? { ...item, status: 'pending', manual: false }
      : { ...item, status: 'done', manual: true };
  return { ...session, summary: { ...summary, items } };
}

/** The texts of the items ticked by hand, as the next summary request sends them back. */
export function manualDoneTexts(session: TranscriptSession | null): string[] {
  return (session?.summary?.items ?? []).filter((i) => i.manual && i.status === 'done').map((i) => i.text);
}

export function reduceTranscript(
  session: TranscriptSession | null,
  event: string,
  raw: unknown,
): TranscriptSession | null {
  const data = isRecord(raw) ? raw : {};
  const id = toText(data.linked_id);
  if (!id) return session;
  const held = session && session.linkedId === id ? session : null;
  const own = () => held ?? newTranscriptSession(id);

  switch (event) {
    case 'transcript.started':
      return applyTranscriptHeader(newTranscriptSession(id), data);

    case 'transcript.snapshot': {
      const base = own();
      const segments = parseTranscriptSegments(data.segments, 0);
      const lastSeq = Math.max(toNumber(data.seq), 0, ...segments.map((s) => s.seq));
      const summary = parseCallSummary(data.summary) ?? base.summary;
      return {
        ...applyTranscriptHeader(base, data),
        segments,
        lastSeq,
        partial: {},
        ended: false,
        endReason: '',
        endedAt: '',
        unavailable: '',
        summary,
      };
    }

    case 'transcript.unavailable': {
      const base = own();
      return {
        ...base,
        showToAgent: data.show_to_agent !== false,
        unavailable: toText(data.reason) || 'unknown',
        ended: true,
      };
    }

    case 'transcript.segment': {
      const base = own();
      const speaker = speakerOf(data.speaker);
      const seq = toNumber(data.seq);
      const text = toText(data.text).trim();
      if (seq !== 0 && seq <= base.lastSeq && base.segments.some((s) => s.seq === seq)) return base;
      if (data.partial === true) {
        if (!text) return base;
        return {
          ...base,
          lastSeq: Math.max(base.lastSeq, seq),
          partial: { ...base.partial, [speaker]: { seq, resultId: toText(data.result_id), text } },
        };
      }
      const partial = { ...base.partial };
      const hadPartial = speaker in partial;
      delete partial[speaker];
      if (!text) return hadPartial ? { ...base, partial } : base;
      return {
        ...base,
        partial,
        lastSeq: Math.max(base.lastSeq, seq),
        segments: [
          ...base.segments,
          { seq, speaker, start: toNumber(data.start), end: toNumber(data.end), text },
        ],
      };
    }

    case 'transcript.summary': {
      if (!held) return session;
      const summary = parseCallSummary(data.summary);
      if (!summary) return session;
      return { ...held, summary, summaryBusy: false, summaryError: '' };
    }

    case 'transcript.ended':
      if (!held) return session;
      return {
        ...held,
        ended: true,
        endReason: toText(data.reason),
        endedAt: new Date().toISOString(),
        partial: {},
      };

    default:
      return session;
  }
}

/**
 * Whether an incoming INVITE asks to be answered by itself, and whether this phone may do so now. The
 * headers are read through a reader so the rules stay free of the SIP library.
 */

/** The values of one header of the INVITE (any case of its name); empty when it has none. */
export type HeaderReader = (name: string) => string[];

export type AutoAnswerSkip = 'teams_companion' | 'other_call' | 'not_registered';

export interface AutoAnswerDecision {
  requested: boolean;
  autoAnswer: boolean;
  skip: AutoAnswerSkip | null;
}

export const AUTO_ANSWER_HEADER = 'X-QEV-Auto-Answer';
export const CALL_INFO_HEADER = 'Call-Info';

/**
 * Cuts a header value at its top-level commas: not inside a quoted text (a quote after a backslash does not
 * end it) nor inside angle brackets. Entries come back untrimmed, the last one included.
 */
export function splitHeaderList(value: string): string[] {
  const entries: string[] = [];
  let current = '';
  let quoted = false;
  let depth = 0;
  for (let i = 0; i < value.length; i += 1) {
    const ch = value[i];
    if (ch === '"' && value[i - 1] !== '\\') {
      quoted = !quoted;
      current += ch;
      continue;
    }
    if (!quoted) {
      if (ch === '<') depth += 1;
      else if (ch === '>') depth = Math.max(0, depth - 1);
      else if (ch === ',' && depth === 0) {
        entries.push(current);
        current = '';
        continue;
      }
    }
    current += ch;
  }
  entries.push(current);
  return entries;
}

/** One Call-Info entry whose "answer-after" parameter is zero ("0", "000", quoted or not). */
export function hasZeroAnswerAfter(entry: string): boolean {
  const close = entry.indexOf('>');
  const params = (close >= 0 ? entry.slice(close + 1) : entry).split(';').slice(1);
  return params.some((piece) => {
    const eq = piece.indexOf('=');
    if (eq < 0) return false;
    if (piece.slice(0, eq).trim().toLowerCase() !== 'answer-after') return false;
    let v = piece.slice(eq + 1).trim();
    if (v.length >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.slice(1, -1);
    return /^0+$/.test(v);
  });
}

export function isAutoAnswerRequested(headers: HeaderReader): boolean {
  if (headers(AUTO_ANSWER_HEADER).some((v) => v.trim() === '1')) return true;
  return headers(CALL_INFO_HEADER).some((v) => splitHeaderList(v).some(hasZeroAnswerAfter));
}

export function decideAutoAnswer(
  headers: HeaderReader,
  facts: { teamsOnline: boolean; otherCall: boolean; registered: boolean },
): AutoAnswerDecision {
  if (!isAutoAnswerRequested(headers)) return { requested: false, autoAnswer: false, skip: null };
  let skip: AutoAnswerSkip | null = null;
  if (facts.teamsOnline) skip = 'teams_companion';
  else if (facts.otherCall) skip = 'other_call';
  else if (!facts.registered) skip = 'not_registered';
  return { requested: true, autoAnswer: skip === null, skip };
}

/** A reader over the library's incoming request (its header lookup ignores case); none gives no headers. */
export function requestHeaderReader(request: unknown): HeaderReader {
  const getHeaders = (request as { getHeaders?: (name: string) => unknown } | null | undefined)?.getHeaders;
  return (name) => {
    if (typeof getHeaders !== 'function') return [];
    try {
      const values = getHeaders.call(request, name);
      return Array.isArray(values) ? values.filter((v): v is string => typeof v === 'string') : [];
    } catch {
      return [];
    }
  };
}

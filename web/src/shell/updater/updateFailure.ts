import type { RememberedFailureKind } from './updateTexts';

export const UPDATE_FAILURE_KEY = 'quilmo-update-failure';
export const UPDATE_FAILURE_DETAIL_MAX = 200;
const REMEMBERED_FOR_MS = 900_000;
const CLOCK_SLACK_MS = 60_000;
const KINDS: readonly string[] = ['not_started', 'cancelled', 'stale'];

/** An installation failure that led to a relaunch, kept so that the next process can explain it. */
export interface UpdateFailure {
  version: string;
  kind: RememberedFailureKind;
  detail: string;
  at: number;
}

/** The remembered failure, when it is about `offeredVersion` and recent; anything else counts as none. */
export function decodeUpdateFailure(raw: string, offeredVersion: string, now: number): UpdateFailure | null {
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.version !== 'string' || record.version !== offeredVersion) return null;
  if (typeof record.kind !== 'string' || !KINDS.includes(record.kind)) return null;
  if (typeof record.at !== 'number' || !Number.isFinite(record.at)) return null;
  if (record.at < now - REMEMBERED_FOR_MS || record.at > now + CLOCK_SLACK_MS) return null;
  const detail = typeof record.detail === 'string' ? record.detail.slice(0, UPDATE_FAILURE_DETAIL_MAX) : '';
  return { version: record.version, kind: record.kind as RememberedFailureKind, detail, at: record.at };
}

/** Reads and removes the remembered failure; the key is gone afterwards whatever it held. */
export function takeUpdateFailure(offeredVersion: string, now = Date.now()): UpdateFailure | null {
  try {
    const raw = localStorage.getItem(UPDATE_FAILURE_KEY);
    if (raw === null) return null;
    localStorage.removeItem(UPDATE_FAILURE_KEY);
    return decodeUpdateFailure(raw, offeredVersion, now);
  } catch {
    return null;
  }
}

export function rememberUpdateFailure(
  version: string,
  kind: RememberedFailureKind,
  message: string,
  now = Date.now(),
): void {
  const failure: UpdateFailure = {
    version,
    kind,
    detail: message.slice(0, UPDATE_FAILURE_DETAIL_MAX),
    at: now,
  };
  try {
    localStorage.setItem(UPDATE_FAILURE_KEY, JSON.stringify(failure));
  } catch {
    // Without storage the next process simply offers the update again without an explanation.
  }
}

/**
 * The queue the hub announced for a caller, kept until the matching INVITE arrives. Numbers are keyed by
 * their last ten digits, so the same caller written with or without the country code meets itself.
 */
export const QUEUE_LABEL_TTL_MS = 30000;

export interface QueueLabelEntry {
  queueLabel: string;
  expiresAt: number;
}

export const queueLabelCache = new Map<string, QueueLabelEntry>();

export function callerKey(number: string): string {
  if (!number) return '';
  const digits = number.replace(/\D/g, '');
  return digits.length > 10 ? digits.slice(-10) : digits;
}

export function pruneQueueLabels(now = Date.now()): void {
  for (const [key, entry] of queueLabelCache) {
    if (entry.expiresAt <= now) queueLabelCache.delete(key);
  }
}

export function rememberQueueLabel(number: string, label: string): void {
  const key = callerKey(number);
  if (!number || !label || !key) return;
  const now = Date.now();
  pruneQueueLabels(now);
  queueLabelCache.set(key, { queueLabel: label, expiresAt: now + QUEUE_LABEL_TTL_MS });
}

export function lookupQueueLabel(number: string): string | undefined {
  const key = callerKey(number);
  if (!key) return undefined;
  const entry = queueLabelCache.get(key);
  if (!entry) return undefined;
  if (entry.expiresAt <= Date.now()) {
    queueLabelCache.delete(key);
    return undefined;
  }
  return entry.queueLabel;
}

export function forgetQueueLabel(number: string): void {
  const key = callerKey(number);
  if (key) queueLabelCache.delete(key);
}

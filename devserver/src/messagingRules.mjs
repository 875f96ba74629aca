// What every part of the stand-in's messaging reads alike: its time spans, its close reasons, which
// channels are a customer's, and the refusal it answers with.
import { HttpError } from './http.mjs';

export const HOUR = 3_600_000;
export const WINDOW_MS = 24 * HOUR;
export const REACTION_MAX_AGE_MS = 30 * 24 * HOUR;
export const CLOSE_REASONS = ['resolved', 'no_response', 'spam', 'duplicate', 'other'];
export const EXTERNAL = new Set(['whatsapp', 'webchat', 'sms']);

export const iso = (ms) => new Date(ms).toISOString();

export function isExternal(conv) {
  return EXTERNAL.has(conv.channel_type);
}

export function fold(text) {
  return String(text ?? '')
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toLowerCase();
}

export function refuse(status, code, message, data) {
  const err = new HttpError(status, code, message);
  if (data !== undefined) err.data = data;
  return err;
}

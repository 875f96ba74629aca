/** The voicemail box's records and texts, and the audio fetch that bypasses the REST client. */
import { useSessionStore } from '../../session/sessionStore';
import { cutText, TEXT_LIMITS } from '../../core/guard/shape';
import { sanitizeCallerName } from '../engine/callerName';

export interface VoicemailMessage {
  id: string | number;
  caller_name: string;
  caller_number: string;
  received_at: string;
  duration: number;
  is_read: boolean;
  is_urgent: boolean;
}

const two = (n: number) => String(n).padStart(2, '0');
const DAY_MS = 86_400_000;

function localMidnight(at: Date): number {
  return new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
}

/** "Hoje 14:05", "Ontem 23:59", or "05/01 09:30" without the year. */
export function formatVoicemailTime(receivedAt: string, now: Date = new Date()): string {
  const at = new Date(receivedAt);
  if (Number.isNaN(at.getTime())) return '';
  const time = `${two(at.getHours())}:${two(at.getMinutes())}`;
  const day = localMidnight(at);
  const today = localMidnight(now);
  if (day === today) return `Hoje ${time}`;
  // A day before a clock change is not 24 h long, so yesterday is found by its date, not by subtraction.
  const yesterday = new Date(today - DAY_MS);
  if (day === localMidnight(yesterday)) return `Ontem ${time}`;
  return `${two(at.getDate())}/${two(at.getMonth() + 1)} ${time}`;
}

export function voicemailCountText(visible: number): string {
  return `${visible} ${visible === 1 ? 'mensagem' : 'mensagens'}`;
}

export function voicemailDisplayName(m: Pick<VoicemailMessage, 'caller_name' | 'caller_number'>): string {
  return m.caller_name || m.caller_number || 'Desconhecido';
}

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/**
 * One list answer as the page keeps it; elements without an id cannot be played or deleted and are dropped.
 * Null for an answer that cannot be read: no list, or a list none of whose elements could be kept.
 */
export function normalizeVoicemailList(data: unknown): VoicemailMessage[] | null {
  if (!Array.isArray(data)) return null;
  const out: VoicemailMessage[] = [];
  for (const raw of data as Array<Record<string, unknown> | null>) {
    if (!raw || typeof raw !== 'object') continue;
    const id = raw.id;
    if ((typeof id !== 'string' || id === '') && typeof id !== 'number') continue;
    out.push({
      id,
      caller_name: sanitizeCallerName(raw.caller_name),
      // Cut as a caller's number and a time are wherever they come from; the name is cut above.
      caller_number: cutText(text(raw.caller_number), TEXT_LIMITS.code),
      received_at: cutText(text(raw.received_at), TEXT_LIMITS.code),
      duration: typeof raw.duration === 'number' ? raw.duration : Number(raw.duration) || 0,
      is_read: raw.is_read === true,
      is_urgent: raw.is_urgent === true,
    });
  }
  return out.length === 0 && data.length > 0 ? null : out;
}

/** Lowers the shared unread count by one; it never goes below 0. */
export function lowerVoicemailUnread(): void {
  useSessionStore.setState((s) => ({ voicemailUnread: Math.max(0, (s.voicemailUnread || 0) - 1) }));
}

/**
 * The message's audio as an object URL the caller owns. Direct fetch: a media body must not go through the
 * JSON client, and a refused token simply fails the playback.
 */
export async function fetchVoicemailAudio(id: string | number): Promise<string> {
  const { apiBaseUrl, accessToken } = useSessionStore.getState();
  const headers: Record<string, string> = {};
  if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
  const response = await fetch(
    `${apiBaseUrl}/api/v1/portal/voicemail/messages/${encodeURIComponent(String(id))}/audio`,
    { headers },
  );
  if (!response.ok) throw new Error('Audio fetch failed');
  return URL.createObjectURL(await response.blob());
}

import { writeFile } from '../../../core/host/fs';
import { pluginCall } from '../../../core/host/index';
import { useSessionStore } from '../../../session/sessionStore';

/** Where an attachment's bytes are served; every byte needs the user's bearer. */
export function attachmentUrl(conversationId: number, attachmentId: number): string {
  const base = useSessionStore.getState().apiBaseUrl.replace(/\/+$/, '');
  return `${base}/api/v1/portal/chat/conversations/${encodeURIComponent(String(conversationId))}/attachments/${encodeURIComponent(String(attachmentId))}`;
}

/**
 * A plain request rather than the REST client: an expired token is not refreshed for a picture, the view
 * simply stays empty.
 */
export async function fetchAttachmentBlob(conversationId: number, attachmentId: number): Promise<Blob> {
  const token = useSessionStore.getState().accessToken;
  const response = await fetch(attachmentUrl(conversationId, attachmentId), {
    headers: token ? { Authorization: `Bearer ${token}` } : {},
  });
  if (!response.ok) throw new Error('Fetch failed');
  return response.blob();
}

/**
 * Attachments shown lately: the thread draws only the rows near what is seen, so a picture scrolled away
 * and back is drawn anew, and should not be fetched anew. At most 24 of at most 4 MB, oldest out first.
 */
export const RECENT_ATTACHMENTS = 24;
const recent = new Map<string, Blob>();

function remember(key: string, blob: Blob): void {
  // A large file (a video, a document) is not worth keeping: pictures are what is scrolled past.
  if (blob.size > 4 * 1024 * 1024) return;
  recent.set(key, blob);
  if (recent.size > RECENT_ATTACHMENTS) recent.delete(recent.keys().next().value!);
}

/** The caller owns the URL and revokes it. */
export async function attachmentObjectUrl(conversationId: number, attachmentId: number): Promise<string> {
  const key = `${conversationId}:${attachmentId}`;
  let blob = recent.get(key);
  if (blob) {
    // Seen again: the newest now.
    recent.delete(key);
    recent.set(key, blob);
  } else {
    blob = await fetchAttachmentBlob(conversationId, attachmentId);
    remember(key, blob);
  }
  return URL.createObjectURL(blob);
}

const RESERVED = /[<>:"|?*]/g;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/g;

/**
 * The name offered in the save dialog. It is chosen by whoever sent the file, so only its last segment is
 * kept, without anything that could point the dialog (or a download) at another folder.
 */
export function safeSaveName(name: string | null | undefined): string {
  const segments = String(name ?? '')
    .replace(CONTROL, '')
    .split(/[/\\]+/)
    .map((s) => s.replace(RESERVED, '').trim())
    .filter((s) => s !== '' && s !== '.' && s !== '..');
  const last = (segments[segments.length - 1] ?? '').replace(/^\.+$/, '');
  return last || 'anexo';
}

function browserDownload(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/**
 * Asks where to save and writes the bytes there. A cancelled dialog writes nothing; a dialog or a write
 * that fails falls back to the browser's download; a failed fetch only reaches the console.
 */
export async function saveAttachment(
  conversationId: number,
  attachmentId: number,
  fileName: string,
): Promise<void> {
  let blob: Blob;
  try {
    blob = await fetchAttachmentBlob(conversationId, attachmentId);
  } catch (error) {
    console.error('Failed to download attachment:', error);
    return;
  }
  const name = safeSaveName(fileName);
  try {
    const path = await pluginCall<string | null>('dialog', 'save', { defaultPath: name });
    if (typeof path !== 'string' || path === '') return;
    const bytes = new Uint8Array(await blob.arrayBuffer());
    await writeFile(path, bytes);
  } catch {
    browserDownload(blob, name);
  }
}

// The host's end-to-end checks save an attachment through this very path, its fallback download included.
declare global {
  interface Window {
    __qlmAttachments?: unknown;
  }
}
if (typeof window !== 'undefined' && window.__QLM_E2E__) {
  window.__qlmAttachments = { saveAttachment };
}

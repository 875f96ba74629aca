/** The host's file system: writes to a path the user chose in a save dialog (or below the home folder). */
import { pluginCall } from './calls';

/**
 * A larger file crosses the bridge in pieces of this size: each is encoded and sent in one short task of
 * the page's, and parsed in one short turn of the host's. A few are under way at once, so the page
 * encodes the next while the host writes the last.
 */
export const WRITE_PIECE = 512 * 1024;
const UNDER_WAY = 3;

// Lets the page's other work run between two pieces (a timer would be held back once nested).
const nextTask = (): Promise<void> =>
  new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });

/**
 * Writes the whole file, or rejects with the host's error text (a refused path, a full disk, a folder
 * without the right to write). The host writes beside the path and moves the file into place only when all
 * of it is on the disk, so a failure never leaves a truncated file behind. A file larger than one piece
 * is written in a session that the host opens for this path and length alone: its pieces name no path,
 * and its close puts the file in place only when every byte came.
 */
export async function writeFile(path: string, data: Uint8Array | string): Promise<void> {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
  if (bytes.length <= WRITE_PIECE) return pluginCall<void>('fs', 'write_file', { path, data });
  const rid = await pluginCall<number>('fs', 'open', { path, length: bytes.length });
  const sent: Promise<unknown>[] = [];
  try {
    for (let at = 0; at < bytes.length; at += WRITE_PIECE) {
      if (sent.length >= UNDER_WAY) await sent.shift();
      await nextTask();
      const piece = pluginCall('fs', 'write', { rid, data: bytes.subarray(at, at + WRITE_PIECE) });
      // Answered in order: after a refused piece the ones behind it are refused too, and only the first counts.
      piece.catch(() => undefined);
      sent.push(piece);
    }
    for (const piece of sent.splice(0)) await piece;
  } catch (error) {
    // The host has discarded the file after its failure; a close of what may be left discards it too.
    await Promise.allSettled(sent);
    await pluginCall('resources', 'close', { rid }).catch(() => undefined);
    throw error;
  }
  await pluginCall<void>('resources', 'close', { rid });
}

/** The host refused the folder: it is outside the ones the app may write to. */
export const SAVE_REFUSED_TEXT =
  'Não foi possível salvar aí. Escolha uma pasta dentro da sua pasta de usuário.';
export const SAVE_NO_SPACE_TEXT =
  'Não foi possível salvar: não há espaço livre no disco. Libere espaço ou escolha outra pasta.';
export const SAVE_READ_ONLY_TEXT =
  'Não foi possível salvar: esta pasta é somente leitura. Escolha outra pasta.';
export const SAVE_NO_PERMISSION_TEXT =
  'Não foi possível salvar: você não tem permissão para gravar nesta pasta. Escolha outra pasta.';
export const SAVE_FAILED_TEXT = 'Não foi possível salvar o arquivo. Tente de novo ou escolha outra pasta.';

/**
 * What the user reads of a failed `writeFile`, by the cause in the host's error text (the host words the
 * causes the same on every system, whatever its language).
 */
export function writeFailureText(error: unknown): string {
  const said = error instanceof Error ? error.message : String(error);
  if (said.startsWith('forbidden path')) return SAVE_REFUSED_TEXT;
  if (said.includes('no space left')) return SAVE_NO_SPACE_TEXT;
  if (said.includes('read-only folder')) return SAVE_READ_ONLY_TEXT;
  if (said.includes('no permission')) return SAVE_NO_PERMISSION_TEXT;
  return SAVE_FAILED_TEXT;
}

/** The host's file system: writes to a path the user chose in a save dialog (or below the home folder). */
import { pluginCall } from './index';

/**
 * Writes the whole file, or rejects with the host's error text (a refused path, a full disk, a folder
 * without the right to write). The host writes beside the path and moves the file into place only when all
 * of it is on the disk, so a failure never leaves a truncated file behind.
 */
export function writeFile(path: string, data: Uint8Array | string): Promise<void> {
  return pluginCall<void>('fs', 'write_file', { path, data });
}

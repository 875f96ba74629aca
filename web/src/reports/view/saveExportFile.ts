// Handing a finished export to the user: the host's save dialog and file write inside the desktop app, the
// browser's download where there is no host or its dialog cannot be shown.
import { writeFailureText, writeFile } from '../../core/host/fs';
import { isDesktopHost, pluginCall } from '../../core/host/index';

export interface ExportFile {
  fileName: string;
  filterName: 'CSV' | 'PDF' | 'HTML';
  extension: 'csv' | 'pdf' | 'html';
  fileType: string;
  bytes: Uint8Array;
}

export { SAVE_REFUSED_TEXT } from '../../core/host/fs';

function browserDownload(file: ExportFile): void {
  const url = URL.createObjectURL(new Blob([file.bytes as Uint8Array<ArrayBuffer>], { type: file.fileType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = file.fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}

/** What a file is called and offered as, before its bytes exist. */
export type ExportFileInfo = Omit<ExportFile, 'bytes'>;

/** The flash text the outcome calls for, or "" when nothing is to be said (download, cancel). */
export async function saveExportFile(file: ExportFile): Promise<string> {
  return saveFileMadeOnDemand(file, async () => file.bytes);
}

/**
 * As `saveExportFile`, for a file that takes long to make: the save dialog asks for its place first, and
 * `make` runs only once a place was chosen (or for the browser's download), so the page answers the
 * "Baixar" press at once and a cancelled dialog costs nothing. A failure of `make` is passed on.
 */
export async function saveFileMadeOnDemand(
  info: ExportFileInfo,
  make: () => Promise<Uint8Array>,
): Promise<string> {
  let path: unknown;
  try {
    if (!isDesktopHost()) throw new Error('no desktop host');
    path = await pluginCall<string | null>('dialog', 'save', {
      defaultPath: info.fileName,
      filters: [{ name: info.filterName, extensions: [info.extension] }],
    });
  } catch {
    browserDownload({ ...info, bytes: await make() });
    return '';
  }
  if (typeof path !== 'string' || !path) return '';
  const bytes = await make();
  try {
    await writeFile(path, bytes);
    return `${info.filterName} salvo`;
  } catch (error) {
    return writeFailureText(error);
  }
}

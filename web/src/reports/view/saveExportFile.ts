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

/** The flash text the outcome calls for, or "" when nothing is to be said (download, cancel). */
export async function saveExportFile(file: ExportFile): Promise<string> {
  let path: unknown;
  try {
    if (!isDesktopHost()) throw new Error('no desktop host');
    path = await pluginCall<string | null>('dialog', 'save', {
      defaultPath: file.fileName,
      filters: [{ name: file.filterName, extensions: [file.extension] }],
    });
  } catch {
    browserDownload(file);
    return '';
  }
  if (typeof path !== 'string' || !path) return '';
  try {
    await writeFile(path, file.bytes);
    return `${file.filterName} salvo`;
  } catch (error) {
    return writeFailureText(error);
  }
}

/** What the UI asks of the host's updater and process plug-ins. */
import { listen, pluginCall } from '../../core/host/index';

export const UPDATE_CHECK_TIMEOUT_MS = 15000;
export const CHANNEL_HEADER = 'X-Quilmo-Channel';
const PROGRESS_EVENT = 'updater-download-progress';

export interface UpdateHandle {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string;
  rawJson: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

interface ProgressMessage {
  rid: number;
  event: DownloadEvent['event'];
  data: unknown;
}

export function checkForUpdate(channel: string): Promise<UpdateHandle | null> {
  return pluginCall<UpdateHandle | null>('updater', 'check', {
    headers: { [CHANNEL_HEADER]: channel },
    timeout: UPDATE_CHECK_TIMEOUT_MS,
  });
}

/** Downloads the update; the host checks nothing yet, it only reports the bytes as they come. */
export async function downloadUpdate(
  handle: UpdateHandle,
  onEvent: (e: DownloadEvent) => void,
): Promise<void> {
  const stop = listen<ProgressMessage>(PROGRESS_EVENT, ({ payload }) => {
    if (!payload || payload.rid !== handle.rid) return;
    onEvent({ event: payload.event, data: payload.data ?? {} } as DownloadEvent);
  });
  try {
    await pluginCall('updater', 'download', { rid: handle.rid });
  } finally {
    stop();
  }
}

/** Checks the downloaded file's signature and applies it; nothing of a refused file runs. */
export function installUpdate(handle: UpdateHandle): Promise<void> {
  return pluginCall<void>('updater', 'install', { rid: handle.rid });
}

export function relaunchApp(): Promise<void> {
  return pluginCall<void>('process', 'restart');
}

import { pluginCall } from './calls';

/** Writes plain text to the system clipboard through the host; rejects when it could not. */
export function copyPlainText(text: string): Promise<void> {
  return pluginCall<void>('clipboard', 'write_text', { text });
}

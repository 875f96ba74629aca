import { serverText } from '../../core/format/serverText';

export const RECOVERY_CONNECT_TEXT = 'Erro ao conectar ao servidor. Verifique sua conexão.';

/** The text of a refusal envelope (the server's message, else `fallback`), or null when it is no refusal. */
function refusalText(envelope: unknown, fallback: string): string | null {
  if (typeof envelope !== 'object' || envelope === null) return null;
  const env = envelope as { success?: unknown; error?: { message?: unknown } };
  if (env.success !== false) return null;
  return serverText(env.error?.message, 'password_recovery') || fallback;
}

/**
 * Sends one request of the recovery pages. A refusal shows the server's message (or `fallback`), a request
 * that got no answer the connection text; the result says whether the server took the request.
 */
export async function sendRecoveryRequest(
  send: () => Promise<unknown>,
  fallback: string,
  showError: (text: string) => void,
): Promise<boolean> {
  try {
    const refused = refusalText(await send(), fallback);
    if (refused === null) return true;
    showError(refused);
  } catch {
    showError(RECOVERY_CONNECT_TEXT);
  }
  return false;
}

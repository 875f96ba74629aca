/**
 * Reads a file the application itself serves (a hashed asset of the build) after start. In the host those
 * files come from the application's own scheme, which the engine's fetch() refuses ("URL scheme is not
 * supported") while XMLHttpRequest reads it like any same-origin file; in a browser both work. So assets are
 * read here, never with fetch().
 */
export function readAppJson<T>(url: string, signal?: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.responseType = 'json';
    request.onload = () => {
      // A missing file is a failed load in the host, a 404 in a browser.
      if (request.status !== 200 && request.status !== 0) reject(new Error(`${url}: HTTP ${request.status}`));
      else if (request.response === null) reject(new Error(`${url}: not JSON`));
      else resolve(request.response as T);
    };
    request.onerror = () => reject(new Error(`${url}: not loaded`));
    request.onabort = () => reject(new DOMException('aborted', 'AbortError'));
    signal?.addEventListener('abort', () => request.abort(), { once: true });
    request.send();
  });
}

import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { readAppJson } from './appAsset';

const server = setupServer(
  http.get('http://localhost:3000/assets/list.json', () => HttpResponse.json({ emojis: { a: 1 } })),
  http.get('http://localhost:3000/assets/page.html', () => new HttpResponse('<html>', { status: 200 })),
  http.get('http://localhost:3000/assets/gone.json', () => new HttpResponse(null, { status: 404 })),
);
beforeAll(() => server.listen({ onUnhandledRequest: 'error' }));
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

describe('readAppJson', () => {
  it("reads the app's own file where fetch() refuses the app's scheme, as in the host", async () => {
    vi.stubGlobal('fetch', () =>
      Promise.reject(new TypeError('Fetch API cannot load: URL scheme "app" is not supported.')),
    );
    await expect(readAppJson('http://localhost:3000/assets/list.json')).resolves.toEqual({
      emojis: { a: 1 },
    });
    vi.unstubAllGlobals();
  });

  it.each([
    ['a missing file', 'gone.json', /HTTP 404/],
    ['a file that is no JSON', 'page.html', /not JSON/],
  ])('fails for %s, so the caller can offer to try again', async (_name, file, why) => {
    await expect(readAppJson(`http://localhost:3000/assets/${file}`)).rejects.toThrow(why);
  });
});

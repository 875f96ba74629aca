import { delay, http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installHostStub } from '../../test/hostStub';
import {
  fetchHubProviders,
  fetchSsoConfig,
  parseSsoConfig,
  probeServerField,
  probeSsoServer,
  type SsoVerdict,
} from './ssoConfig';
import { SSO_HUB_URL, UNCONFIGURED_SSO_HUB_URL } from './ssoSettings';

// A build given a hub; the one given none is asked for below.
vi.mock('./ssoSettings', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./ssoSettings')>()),
  SSO_HUB_URL: 'https://hub.example.com',
}));

const PBX = 'https://pbx.example.com';
const NEW = 'https://sso.pbx.example.com';
const BOTH = { microsoft: true, google: true };

const config = (over: Record<string, unknown> = {}) => ({
  enabled: true,
  hub_url: SSO_HUB_URL,
  server: PBX,
  providers: BOTH,
  ...over,
});

const server = setupServer();
const asked: string[] = [];

beforeAll(() => {
  installHostStub();
  server.listen({ onUnhandledRequest: 'error' });
  server.events.on('request:start', ({ request }) => asked.push(request.url));
});
afterEach(() => {
  server.resetHandlers();
  asked.length = 0;
  vi.useRealTimers();
});
afterAll(() => server.close());

const configAt = (origin: string, reply: () => Response | Promise<Response>) =>
  http.get(`${origin}/api/v1/auth/sso/config`, reply);
const envelope = (data: unknown) => HttpResponse.json({ success: true, data });

describe('parseSsoConfig', () => {
  const rows: Array<[string, unknown, SsoVerdict]> = [
    [
      'on, providers in the fixed order',
      config({ providers: { google: true, microsoft: true } }),
      { kind: 'on', providers: ['microsoft', 'google'] },
    ],
    [
      'hub named with a trailing slash',
      config({ hub_url: `${SSO_HUB_URL}/` }),
      { kind: 'on', providers: ['microsoft', 'google'] },
    ],
    ['only flags exactly true', config({ providers: { microsoft: 'true', google: 1 } }), { kind: 'off' }],
    [
      'one provider',
      config({ providers: { microsoft: false, google: true, apple: true } }),
      { kind: 'on', providers: ['google'] },
    ],
    ['no providers object', config({ providers: null }), { kind: 'off' }],
    ['moved', config({ server: NEW }), { kind: 'moved', origin: NEW }],
    ['moved to a loose address', config({ server: 'sso.pbx.example.com' }), { kind: 'off' }],
    ['server not in the strict form', config({ server: `${PBX}/` }), { kind: 'off' }],
    ['server missing', config({ server: undefined }), { kind: 'off' }],
    ['another hub', config({ hub_url: 'https://hub.elsewhere.com' }), { kind: 'off' }],
    ['hub missing', config({ hub_url: undefined }), { kind: 'off' }],
    ['enabled as text', config({ enabled: 'true' }), { kind: 'off' }],
    ['disabled', config({ enabled: false }), { kind: 'off' }],
    ['not an object', [config()], { kind: 'off' }],
  ];

  it.each(rows)('%s', (_name, answer, expected) => {
    expect(parseSsoConfig(answer, PBX)).toEqual(expected);
  });
});

describe('fetchSsoConfig', () => {
  it.each([
    ['200', () => envelope(config()), { kind: 'on', providers: ['microsoft', 'google'] }],
    [
      '200 with success false',
      () => HttpResponse.json({ success: false, error: { code: 'X' } }),
      { kind: 'off' },
    ],
    ['204', () => new HttpResponse(null, { status: 204 }), { kind: 'off' }],
    ['404', () => new HttpResponse('no', { status: 404 }), { kind: 'off' }],
    ['429', () => new HttpResponse(null, { status: 429 }), { kind: 'unknown' }],
    ['503', () => new HttpResponse(null, { status: 503 }), { kind: 'unknown' }],
    ['no answer', () => HttpResponse.error(), { kind: 'unknown' }],
  ])('%s', async (_name, reply, expected) => {
    server.use(configAt(PBX, reply));
    expect(await fetchSsoConfig(PBX)).toEqual(expected);
  });

  it('gives up after 5 seconds, and when the caller cancels', async () => {
    server.use(
      configAt(PBX, async () => {
        await delay('infinite');
        return envelope(config());
      }),
    );
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const timedOut = fetchSsoConfig(PBX);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await timedOut).toEqual({ kind: 'unknown' });

    const controller = new AbortController();
    const cancelled = fetchSsoConfig(PBX, controller.signal);
    controller.abort();
    expect(await cancelled).toEqual({ kind: 'unknown' });
  });
});

describe('probeSsoServer', () => {
  it('follows one move and signs in where it leads', async () => {
    server.use(
      configAt(PBX, () => envelope(config({ server: NEW }))),
      configAt(NEW, () => envelope(config({ server: NEW, providers: { google: true } }))),
    );
    expect(await probeSsoServer(PBX)).toEqual({ origin: NEW, providers: ['google'] });
  });

  it('treats a second move as off, and an open question after a move as unknown', async () => {
    const third = 'https://third.example.com';
    server.use(
      configAt(PBX, () => envelope(config({ server: NEW }))),
      configAt(NEW, () => envelope(config({ server: third }))),
      configAt(third, () => envelope(config({ server: third }))),
    );
    expect(await probeSsoServer(PBX)).toBe('off');
    expect(asked).toEqual([`${PBX}/api/v1/auth/sso/config`, `${NEW}/api/v1/auth/sso/config`]);
    server.use(configAt(NEW, () => new HttpResponse(null, { status: 502 })));
    expect(await probeSsoServer(PBX)).toBe('unknown');
  });

  it('passes off and unknown on', async () => {
    server.use(configAt(PBX, () => envelope(config({ enabled: false }))));
    expect(await probeSsoServer(PBX)).toBe('off');
    server.use(configAt(PBX, () => new HttpResponse(null, { status: 429 })));
    expect(await probeSsoServer(PBX)).toBe('unknown');
  });
});

describe('fetchHubProviders', () => {
  const hub = (reply: () => Response) => http.get(`${SSO_HUB_URL}/providers`, reply);

  it.each([
    [
      '200',
      () => HttpResponse.json({ providers: { google: true, microsoft: true } }),
      ['microsoft', 'google'],
    ],
    ['200 wrapped in an envelope', () => HttpResponse.json({ success: true, data: { providers: BOTH } }), []],
    ['200 that is no JSON', () => new HttpResponse('<html>', { status: 200 }), []],
    ['404', () => HttpResponse.json({ providers: BOTH }, { status: 404 }), 'unknown'],
    ['500', () => new HttpResponse(null, { status: 500 }), 'unknown'],
    ['no answer', () => HttpResponse.error(), 'unknown'],
  ])('%s', async (_name, reply, expected) => {
    server.use(hub(reply));
    expect(await fetchHubProviders()).toEqual(expected);
  });

  it('asks nobody in a build given no hub: no providers', async () => {
    server.use(
      http.get(`${UNCONFIGURED_SSO_HUB_URL}/providers`, () => HttpResponse.json({ providers: BOTH })),
    );
    expect(await fetchHubProviders(undefined, UNCONFIGURED_SSO_HUB_URL)).toEqual([]);
    expect(asked).toEqual([]);
  });
});

describe('probeServerField', () => {
  it('asks the hub for an empty field', async () => {
    server.use(
      http.get(`${SSO_HUB_URL}/providers`, () => HttpResponse.json({ providers: { microsoft: true } })),
    );
    expect(await probeServerField('  ')).toEqual({ field: '', origin: null, providers: ['microsoft'] });
    server.use(http.get(`${SSO_HUB_URL}/providers`, () => new HttpResponse(null, { status: 503 })));
    expect(await probeServerField('')).toBeNull();
  });

  it('decides "no single sign-on" for an address that is not strict, without asking anyone', async () => {
    expect(await probeServerField(' http://pbx.example.com ')).toEqual({
      field: 'http://pbx.example.com',
      origin: null,
      providers: [],
    });
    expect(asked).toEqual([]);
  });

  it('gives the origin that answered, the moved one after a move', async () => {
    server.use(
      configAt(PBX, () => envelope(config({ server: NEW }))),
      configAt(NEW, () => envelope(config({ server: NEW }))),
    );
    expect(await probeServerField('PBX.example.com')).toEqual({
      field: 'PBX.example.com',
      origin: NEW,
      providers: ['microsoft', 'google'],
    });
    server.use(configAt(PBX, () => new HttpResponse(null, { status: 404 })));
    expect(await probeServerField('pbx.example.com')).toEqual({
      field: 'pbx.example.com',
      origin: null,
      providers: [],
    });
    server.use(configAt(PBX, () => new HttpResponse(null, { status: 503 })));
    expect(await probeServerField('pbx.example.com')).toBeNull();
  });
});

import { beforeEach, describe, expect, it } from 'vitest';
import { buildAuthorizeUrl, createSsoAttempt, type SsoAttempt } from './attempt';
import { useSsoAttemptStore } from './attemptStore';
import { sha256Base64Url } from './encoding';
import { SSO_HUB_URL } from './ssoSettings';

describe('buildAuthorizeUrl', () => {
  it('names the server only for a named-server attempt, in the fixed parameter order', () => {
    const params = { provider: 'microsoft', challenge: 'ch+/=', state: 'st' };
    expect(buildAuthorizeUrl('https://hub.example.com/', { ...params, origin: null })).toBe(
      'https://hub.example.com/authorize?provider=microsoft&client=desktop&challenge=ch%2B%2F%3D&state=st&lang=pt&prompt=select_account',
    );
    expect(
      buildAuthorizeUrl('https://hub.example.com', { ...params, origin: 'https://pbx.example.com' }),
    ).toBe(
      'https://hub.example.com/authorize?provider=microsoft&client=desktop&challenge=ch%2B%2F%3D&state=st&server=pbx.example.com&lang=pt&prompt=select_account',
    );
  });
});

describe('createSsoAttempt', () => {
  it('binds a fresh verifier and state into the authorize address', async () => {
    const a = await createSsoAttempt('google', 'https://pbx.example.com', 1234);
    expect(a.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(a.state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(a.challenge).toBe(await sha256Base64Url(a.verifier));
    expect(a).toMatchObject({ provider: 'google', origin: 'https://pbx.example.com', startedAt: 1234 });
    const url = new URL(a.url);
    expect(`${url.origin}${url.pathname}`).toBe(`${SSO_HUB_URL}/authorize`);
    expect(url.searchParams.get('challenge')).toBe(a.challenge);
    expect(url.searchParams.get('state')).toBe(a.state);
    expect(a.url).not.toContain(a.verifier);
    const b = await createSsoAttempt('google', null, 1234);
    expect(b.state).not.toBe(a.state);
    expect(b.verifier).not.toBe(a.verifier);
  });
});

describe('useSsoAttemptStore', () => {
  const attempt = (state: string, startedAt = 1_000_000): SsoAttempt => ({
    provider: 'microsoft',
    state,
    verifier: 'v',
    challenge: 'c',
    origin: null,
    startedAt,
    url: '',
  });
  const store = () => useSsoAttemptStore.getState();

  beforeEach(() => store().cancel());

  it('takes one answer per attempt, and hands both out once', () => {
    store().begin(attempt('state-A'));
    expect(store().take()).toBeNull();
    expect(store().deliver({ state: 'state-A', assertion: 'a.b.c' }, 1_000_001)).toBe(true);
    expect(store().deliver({ state: 'state-A', error: 'cancelled' }, 1_000_002)).toBe(false);
    expect(store().take()).toEqual({
      attempt: attempt('state-A'),
      link: { state: 'state-A', assertion: 'a.b.c' },
    });
    expect(store().take()).toBeNull();
    expect(store().deliver({ state: 'state-A', assertion: 'a.b.c' }, 1_000_003)).toBe(false);
  });

  it('refuses links of another state, empty states, and links outside the 15 minutes', () => {
    store().begin(attempt('state-A'));
    expect(store().deliver({ state: 'state-B', error: 'x' }, 1_000_001)).toBe(false);
    expect(store().deliver({ state: '', error: 'x' }, 1_000_001)).toBe(false);
    expect(store().deliver({ state: 'state-A', error: 'x' }, 999_999)).toBe(false);
    expect(store().deliver({ state: 'state-A', error: 'x' }, 1_900_001)).toBe(false);
    expect(store().answer).toBeNull();
    expect(store().deliver({ state: 'state-A', error: 'x' }, 1_900_000)).toBe(true);
  });

  it('drops an earlier attempt and its answer when a new one begins, and everything on cancel', () => {
    store().begin(attempt('state-A'));
    store().deliver({ state: 'state-A', error: 'x' }, 1_000_001);
    store().begin(attempt('state-B'));
    expect(store().answer).toBeNull();
    expect(store().deliver({ state: 'state-A', error: 'x' }, 1_000_001)).toBe(false);
    expect(store().deliver({ state: 'state-B', error: 'x' }, 1_000_001)).toBe(true);
    store().cancel();
    expect(store()).toMatchObject({ attempt: null, answer: null });
  });
});

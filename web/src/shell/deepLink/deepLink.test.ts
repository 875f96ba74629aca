import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import type { SsoAttempt } from '../../auth/sso/attempt';
import { useSsoAttemptStore } from '../../auth/sso/attemptStore';
import { installHostStub } from '../../test/hostStub';
import { handleDeepLinks, parseDeepLink, takeRecentPendingDial, type DeepLinkAction } from './deepLink';

const STATE = 'AbCdEfGh_-12345678';
const ASSERTION = 'aGVhZGVy.cGF5bG9hZA.c2ln';

describe('parseDeepLink', () => {
  const digits32 = '1234567890'.repeat(3) + '12';
  const cases: Array<[string, DeepLinkAction | null]> = [
    ['quilmo://open', { action: 'open' }],
    ['quilmo://open?number=abc', { action: 'open' }],
    ['quilmo:open', { action: 'open' }],
    ['quilmo://dial?number=100', { action: 'dial', number: '100' }],
    ['quilmo://call?number=100', { action: 'dial', number: '100' }],
    ['QUILMO://DIAL?number=100', { action: 'dial', number: '100' }],
    ['quilmo:dial?number=100', { action: 'dial', number: '100' }],
    ['Quilmo:Call?number=100', { action: 'dial', number: '100' }],
    ['quilmo://dial/?number=100', { action: 'dial', number: '100' }],
    ['quilmo://dial?number=%2B123', { action: 'dial', number: '+123' }],
    // A literal "+" is a space in a query: trimmed away.
    ['quilmo://dial?number=+123', { action: 'dial', number: '123' }],
    ['quilmo://dial?number=*21%23', { action: 'dial', number: '*21#' }],
    ['quilmo://dial?number=7', { action: 'dial', number: '7' }],
    [`quilmo://dial?number=${digits32}`, { action: 'dial', number: digits32 }],
    [`quilmo://dial?number=${digits32}3`, null],
    ['quilmo://dial?number=', null],
    ['quilmo://dial', null],
    ['quilmo://dial?number=12%2034', null],
    ['quilmo://dial?number=12-34', null],
    ['quilmo://dial?number=12a', null],
    ['quilmo://dial?phone=100', null],
    ['quilmo://hangup?number=100', null],
    ['quilmo://', null],
    ['https://dial?number=100', null],
    ['https://example.com/open', null],
    ['quilmo-x://open', null],
    ['dial?number=100', null],
    ['', null],
    [
      `quilmo://sso?state=${STATE}&assertion=${ASSERTION}`,
      { action: 'sso', state: STATE, assertion: ASSERTION },
    ],
    [`QUILMO://SSO?state=${STATE}&error=no_server`, { action: 'sso', state: STATE, error: 'no_server' }],
    [`quilmo:sso?state=${STATE}&error=cancelled`, { action: 'sso', state: STATE, error: 'cancelled' }],
    [`quilmo://sso?state=AbCdEfG&error=cancelled`, null],
    [`quilmo://sso?state=${'a'.repeat(129)}&error=cancelled`, null],
    [`quilmo://sso?state=${STATE}%21&error=cancelled`, null],
    [`quilmo://sso?error=cancelled`, null],
    [`quilmo://sso?state=${STATE}`, null],
    [`quilmo://sso?state=${STATE}&assertion=${ASSERTION}&error=cancelled`, null],
    [`quilmo://sso?state=${STATE}&error=Cancelled`, null],
    [`quilmo://sso?state=${STATE}&error=${'e'.repeat(33)}`, null],
    [
      `quilmo://sso?state=${STATE}&error=${'e'.repeat(32)}`,
      { action: 'sso', state: STATE, error: 'e'.repeat(32) },
    ],
    [`quilmo://sso?state=${STATE}&assertion=${ASSERTION}.d`, null],
    [`quilmo://sso?state=${STATE}&assertion=${ASSERTION}%3D`, null],
    [`quilmo://sso?state=${STATE}&assertion=a..c`, null],
  ];

  it.each(cases)('%s', (link, expected) => {
    expect(parseDeepLink(link)).toEqual(expected);
  });

  it('takes an assertion of up to 8192 characters', () => {
    const assertion = (length: number) => `aa.bb.${'c'.repeat(length - 6)}`;
    expect(parseDeepLink(`quilmo://sso?state=${STATE}&assertion=${assertion(8192)}`)).toMatchObject({
      action: 'sso',
    });
    expect(parseDeepLink(`quilmo://sso?state=${STATE}&assertion=${assertion(8193)}`)).toBeNull();
  });

  it('reads the host from the path, as older URL parsers leave it there', () => {
    const parse = URL;
    vi.stubGlobal(
      'URL',
      class extends parse {
        get host() {
          return '';
        }
        get pathname() {
          const real = new parse(this.href);
          return real.host ? `//${real.host}${real.pathname}` : real.pathname;
        }
      },
    );
    try {
      expect(parseDeepLink('quilmo://DIAL?number=100')).toEqual({ action: 'dial', number: '100' });
      expect(parseDeepLink('quilmo://dial/x?number=100')).toEqual({ action: 'dial', number: '100' });
      expect(parseDeepLink('quilmo:open')).toEqual({ action: 'open' });
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('takeRecentPendingDial', () => {
  it('gives the number for 60 seconds after the link, then nothing', () => {
    const pending = { number: '+5511', at: 1_000_000 };
    expect(takeRecentPendingDial(pending, 1_000_000)).toBe('+5511');
    expect(takeRecentPendingDial(pending, 1_060_000)).toBe('+5511');
    expect(takeRecentPendingDial(pending, 1_060_001)).toBeNull();
    expect(takeRecentPendingDial(null, 1_000_000)).toBeNull();
  });
});

describe('handleDeepLinks', () => {
  let log: ReturnType<typeof installHostStub>;

  const attempt = (state: string): SsoAttempt => ({
    provider: 'microsoft',
    state,
    verifier: 'v'.repeat(43),
    challenge: 'c'.repeat(43),
    origin: null,
    startedAt: Date.now(),
    url: 'https://hub.example.com/authorize',
  });

  beforeEach(() => {
    log = installHostStub();
    useSessionStore.setState({ accessToken: null, pendingDial: null });
    useSsoAttemptStore.getState().cancel();
  });

  const messages = () => log.lines.map((l) => l.message);

  it('stamps a dial link as the pending dial; a later one replaces it', () => {
    vi.spyOn(Date, 'now').mockReturnValue(42_000);
    handleDeepLinks(['quilmo://dial?number=100', 'quilmo:call?number=%2B200']);
    expect(useSessionStore.getState().pendingDial).toEqual({ number: '+200', at: 42_000 });
    expect(messages()).toEqual(['deep_link {"action":"dial"}', 'deep_link {"action":"dial"}']);
  });

  it('drops malformed links with a warning that says nothing about them', () => {
    handleDeepLinks(['quilmo://dial?number=12-34', 'https://example.com', 42, 'quilmo://open']);
    expect(log.lines).toEqual([
      { level: 4, message: 'deep_link_ignored' },
      { level: 4, message: 'deep_link_ignored' },
      { level: 4, message: 'deep_link_ignored' },
      { level: 3, message: 'deep_link {"action":"open"}' },
    ]);
    expect(useSessionStore.getState().pendingDial).toBeNull();
  });

  it('hands a sign-on return to the running attempt once, and logs one that no attempt takes', () => {
    useSsoAttemptStore.getState().begin(attempt(STATE));
    const link = `quilmo://sso?state=${STATE}&assertion=${ASSERTION}`;
    handleDeepLinks([link, link, `quilmo://sso?state=OtherState123&error=cancelled`]);
    expect(useSsoAttemptStore.getState().answer).toEqual({ state: STATE, assertion: ASSERTION });
    expect(messages()).toEqual([
      'deep_link {"action":"sso"}',
      'deep_link {"action":"sso"}',
      'sso_return_ignored',
      'deep_link {"action":"sso"}',
      'sso_return_ignored',
    ]);
    expect(messages().join('\n')).not.toContain(STATE);
  });

  it('leaves a sign-on return alone while someone is signed in', () => {
    useSessionStore.setState({ accessToken: 'access-1' });
    useSsoAttemptStore.getState().begin(attempt(STATE));
    handleDeepLinks([`quilmo://sso?state=${STATE}&error=cancelled`]);
    expect(useSsoAttemptStore.getState().answer).toBeNull();
    expect(messages()).toEqual(['deep_link {"action":"sso"}']);
  });

  it('ignores a payload that is not a list', () => {
    handleDeepLinks('quilmo://open');
    handleDeepLinks(null);
    expect(log.lines).toEqual([]);
  });
});

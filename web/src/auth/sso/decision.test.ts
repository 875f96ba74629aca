import { describe, expect, it } from 'vitest';
import type { AssertionCheck } from './assertion';
import type { SsoAttempt, SsoReturnLink } from './attempt';
import { decideSsoReturn, type SsoDecision } from './decision';

const PBX = 'https://pbx.example.com';
const OTHER = 'https://other.example.com';

const attempt = (origin: string | null): SsoAttempt => ({
  provider: 'google',
  state: 'state-123456',
  verifier: 'v',
  challenge: 'c',
  origin,
  startedAt: 0,
  url: '',
});
const withAssertion: SsoReturnLink = { state: 'state-123456', assertion: 'a.b.c' };
const signed = (audience: string): AssertionCheck => ({ ok: true, audience, signed: true });
const unsigned = (audience: string): AssertionCheck => ({ ok: true, audience, signed: false });

describe('decideSsoReturn', () => {
  const rows: Array<[string, string | null, SsoReturnLink, AssertionCheck | null, string, SsoDecision]> = [
    [
      'hub error',
      PBX,
      { state: 's', error: 'no_server' },
      null,
      '',
      { next: 'refuse', why: 'hub', error: 'no_server' },
    ],
    [
      'hub error beats a good check',
      null,
      { state: 's', error: 'guest', assertion: 'a.b.c' },
      signed(PBX),
      '',
      { next: 'refuse', why: 'hub', error: 'guest' },
    ],
    ['no assertion', PBX, { state: 's' }, signed(PBX), '', { next: 'refuse', why: 'assertion' }],
    ['no check', PBX, withAssertion, null, '', { next: 'refuse', why: 'assertion' }],
    [
      'failed check',
      PBX,
      withAssertion,
      { ok: false, reason: 'signature' },
      '',
      { next: 'refuse', why: 'assertion' },
    ],
    ['named server, signed', PBX, withAssertion, signed(PBX), OTHER, { next: 'login', base: PBX }],
    ['named server, unsigned', PBX, withAssertion, unsigned(PBX), '', { next: 'login', base: PBX }],
    [
      'named server, other audience',
      PBX,
      withAssertion,
      signed(OTHER),
      PBX,
      { next: 'refuse', why: 'server' },
    ],
    ['discovery, unsigned', null, withAssertion, unsigned(PBX), '', { next: 'refuse', why: 'unsigned' }],
    [
      'discovery, other stored server',
      null,
      withAssertion,
      signed(PBX),
      ` ${OTHER} `,
      { next: 'confirm', base: PBX, previous: OTHER },
    ],
    [
      'discovery, stored over http',
      null,
      withAssertion,
      signed(PBX),
      'http://pbx.example.com',
      { next: 'confirm', base: PBX, previous: 'http://pbx.example.com' },
    ],
    [
      'discovery, stored same server',
      null,
      withAssertion,
      signed(PBX),
      'PBX.example.com/',
      { next: 'login', base: PBX },
    ],
    ['discovery, nothing stored', null, withAssertion, signed(PBX), '   ', { next: 'login', base: PBX }],
  ];

  it.each(rows)('%s', (_name, origin, link, check, current, expected) => {
    expect(decideSsoReturn(attempt(origin), link, check, current)).toEqual(expected);
  });
});

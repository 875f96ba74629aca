import { describe, expect, it } from 'vitest';
import {
  decideAutoAnswer,
  hasZeroAnswerAfter,
  isAutoAnswerRequested,
  requestHeaderReader,
  splitHeaderList,
  type HeaderReader,
} from './autoAnswer';

const reader =
  (headers: Record<string, string[]>): HeaderReader =>
  (name) =>
    headers[name.toLowerCase()] ?? [];

describe('splitHeaderList', () => {
  it.each([
    ['<sip:a>, <sip:b>', ['<sip:a>', ' <sip:b>']],
    ['"Silva, Ana" <sip:a>;x=1, <sip:b>', ['"Silva, Ana" <sip:a>;x=1', ' <sip:b>']],
    ['"say \\"hi, there\\"" <sip:a>, b', ['"say \\"hi, there\\"" <sip:a>', ' b']],
    ['<sip:a,b;x=1>, c', ['<sip:a,b;x=1>', ' c']],
    ['>>, a', ['>>', ' a']],
    ['one', ['one']],
    ['a,', ['a', '']],
  ])('%s', (value, entries) => {
    expect(splitHeaderList(value)).toEqual(entries);
  });
});

describe('hasZeroAnswerAfter', () => {
  it.each([
    ['<sip:x>;answer-after=0', true],
    ['<sip:x>;Answer-After = "000"', true],
    ['<sip:x>;purpose=info;answer-after=0 ', true],
    ['<sip:x>;answer-after=5', false],
    ['<sip:x>;answer-after', false],
    ['<sip:x;answer-after=0>', false],
    ['answer-after=0', false],
    ['x;answer-after=0', true],
    ['<sip:x>;answer-after=""', false],
  ])('%s', (entry, expected) => {
    expect(hasZeroAnswerAfter(entry)).toBe(expected);
  });
});

describe('isAutoAnswerRequested', () => {
  it.each([
    [{ 'x-qev-auto-answer': [' 1 '] }, true],
    [{ 'x-qev-auto-answer': ['true'] }, false],
    [{ 'x-qev-auto-answer': ['0', '1'] }, true],
    [{ 'call-info': ['<sip:a>;purpose=icon, <sip:b>;answer-after="000"'] }, true],
    [{ 'call-info': ['"Fila, 0" <sip:a;answer-after=0>'] }, false],
    [{ 'call-info': ['<sip:a>;answer-after=5'] }, false],
    [{}, false],
  ])('%j', (headers, expected) => {
    expect(isAutoAnswerRequested(reader(headers))).toBe(expected);
  });
});

describe('decideAutoAnswer', () => {
  const asked = reader({ 'x-qev-auto-answer': ['1'] });
  const free = { teamsOnline: false, otherCall: false, registered: true };
  it.each([
    [
      'not asked',
      reader({}),
      { ...free, teamsOnline: true },
      { requested: false, autoAnswer: false, skip: null },
    ],
    ['free', asked, free, { requested: true, autoAnswer: true, skip: null }],
    [
      'Teams first',
      asked,
      { teamsOnline: true, otherCall: true, registered: false },
      { requested: true, autoAnswer: false, skip: 'teams_companion' },
    ],
    [
      'then another call',
      asked,
      { teamsOnline: false, otherCall: true, registered: false },
      { requested: true, autoAnswer: false, skip: 'other_call' },
    ],
    [
      'then registration',
      asked,
      { ...free, registered: false },
      { requested: true, autoAnswer: false, skip: 'not_registered' },
    ],
  ])('%s', (_name, headers, facts, decision) => {
    expect(decideAutoAnswer(headers, facts)).toEqual(decision);
  });
});

it('reads the library request; a request without headers, or a failing one, gives none', () => {
  const request = { getHeaders: (name: string) => (name === 'Call-Info' ? ['<sip:a>'] : []) };
  expect(requestHeaderReader(request)('Call-Info')).toEqual(['<sip:a>']);
  expect(requestHeaderReader(undefined)('Call-Info')).toEqual([]);
  const broken = {
    getHeaders: () => {
      throw new Error('x');
    },
  };
  expect(requestHeaderReader(broken)('Call-Info')).toEqual([]);
});

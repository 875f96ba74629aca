import { expect, it } from 'vitest';
import { IDLE_CALL } from '../engine/phoneStore';
import { activeCallRows } from './ActiveCallsList';

const now = Date.parse('2026-03-11T10:00:00Z');
const call = {
  ...IDLE_CALL,
  callState: 'connected' as const,
  remoteNumber: '1003',
  remoteName: 'Beatriz Lima',
};
const consult = { state: 'connected' as const, remoteNumber: '1004', remoteName: '', startTime: null };
const states = (p: Parameters<typeof activeCallRows>[0]) =>
  activeCallRows(p, now).map((r) => [r.state, r.tone]);

it.each([
  ['idle', { ...IDLE_CALL }, []],
  ['ringing', { ...call, callState: 'ringing' as const }, [['Recebendo', 'info']]],
  ['calling', { ...call, callState: 'connecting' as const }, [['Chamando…', 'info']]],
  ['connected without start', call, [['Ativa', 'ok']]],
  ['connected in its first second', { ...call, callStartTime: new Date(now - 999) }, [['00:00:00', 'ok']]],
  ['connected 65 s', { ...call, callStartTime: new Date(now - 65_000) }, [['00:01:05', 'ok']]],
  [
    'consulting, first call held',
    { ...call, held: true, consultation: consult },
    [
      ['Em espera', 'warn'],
      ['Consulta', 'ok'],
    ],
  ],
  [
    'after a swap',
    { ...call, callStartTime: new Date(now - 5000), consultation: consult },
    [
      ['00:00:05', 'ok'],
      ['Em espera', 'warn'],
    ],
  ],
  [
    'conference',
    { ...call, held: true, conferenceActive: true, consultation: consult },
    [
      ['Conferência', 'ok'],
      ['Conferência', 'ok'],
    ],
  ],
  [
    'consultation dialling',
    { ...call, held: true, consultation: { ...consult, state: 'calling' as const } },
    [
      ['Em espera', 'warn'],
      ['Chamando…', 'info'],
    ],
  ],
] as const)('%s', (_name, phone, expected) => {
  expect(states(phone as Parameters<typeof activeCallRows>[0])).toEqual(expected);
});

it('names a party by its name, else its number, with the number below a name', () => {
  const rows = activeCallRows({ ...call, consultation: consult }, now);
  expect(rows.map((r) => [r.name, r.second])).toEqual([
    ['Beatriz Lima', '1003'],
    ['1004', ''],
  ]);
});

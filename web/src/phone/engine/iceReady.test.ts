import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { candidateKind, sendOnHostCandidates, UDP_SIBLINGS_MS, type IceCandidateEvent } from './iceReady';

const UDP =
  'candidate:793877649 1 udp 2122260223 192.0.2.2 44702 typ host generation 0 ufrag 58uL network-id 1';
const UDP_OTHER = 'candidate:2 1 udp 2122194687 198.51.100.7 51000 typ host generation 0 network-id 2';
const TCP =
  'candidate:1369341449 1 tcp 1518280447 192.0.2.2 9 typ host tcptype active generation 0 network-id 1';
const SRFLX = 'candidate:3 1 udp 1686052607 203.0.113.9 40000 typ srflx raddr 192.0.2.2 rport 44702';

function fakeSession(iceServers: RTCIceServer[] = []) {
  let handler: ((e: IceCandidateEvent) => void) | undefined;
  return {
    on: (_event: 'icecandidate', h: (e: IceCandidateEvent) => void) => void (handler = h),
    connection: { getConfiguration: () => ({ iceServers }) },
    emit: (line: string, ready: () => void) => handler?.({ candidate: { candidate: line }, ready }),
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('a description goes once its host candidates are in', () => {
  // Each case: the candidates in order (with the gathering they belong to), the servers configured, and how
  // often each gathering's ready was called at once and after the siblings' moment.
  const cases: Array<{
    name: string;
    candidates: Array<[string, 'a' | 'b']>;
    servers?: RTCIceServer[];
    atOnce: Record<string, number>;
    after: Record<string, number>;
  }> = [
    {
      name: 'a UDP host candidate: after its siblings',
      candidates: [[UDP, 'a']],
      atOnce: { a: 0 },
      after: { a: 1 },
    },
    {
      name: 'two networks: still once',
      candidates: [
        [UDP, 'a'],
        [UDP_OTHER, 'a'],
      ],
      atOnce: { a: 0 },
      after: { a: 1 },
    },
    { name: 'a TCP host candidate: at once', candidates: [[TCP, 'a']], atOnce: { a: 1 }, after: { a: 1 } },
    {
      name: 'UDP, then TCP before the moment: once',
      candidates: [
        [UDP, 'a'],
        [TCP, 'a'],
      ],
      atOnce: { a: 1 },
      after: { a: 1 },
    },
    {
      name: 'a server reflexive candidate is not a host one',
      candidates: [[SRFLX, 'a']],
      atOnce: { a: 0 },
      after: { a: 0 },
    },
    {
      name: 'with a STUN server: the gathering is waited for',
      candidates: [
        [UDP, 'a'],
        [TCP, 'a'],
      ],
      servers: [{ urls: 'stun:stun.example.test' }],
      atOnce: { a: 0 },
      after: { a: 0 },
    },
    {
      name: 'each description has its own gathering',
      candidates: [
        [UDP, 'a'],
        [TCP, 'a'],
        [UDP, 'b'],
      ],
      atOnce: { a: 1, b: 0 },
      after: { a: 1, b: 1 },
    },
  ];
  for (const c of cases)
    it(c.name, () => {
      const session = fakeSession(c.servers);
      sendOnHostCandidates(session);
      const ready = { a: vi.fn(), b: vi.fn() };
      for (const [line, which] of c.candidates) session.emit(line, ready[which]);
      for (const [which, n] of Object.entries(c.atOnce))
        expect(ready[which as 'a' | 'b']).toHaveBeenCalledTimes(n);
      vi.advanceTimersByTime(UDP_SIBLINGS_MS);
      for (const [which, n] of Object.entries(c.after))
        expect(ready[which as 'a' | 'b']).toHaveBeenCalledTimes(n);
    });

  it('reads the kind from the engine’s fields where it gives them, else from the line', () => {
    expect(candidateKind({ candidate: TCP })).toEqual({ protocol: 'tcp', type: 'host' });
    expect(candidateKind({ candidate: `a=${SRFLX}` })).toEqual({ protocol: 'udp', type: 'srflx' });
    expect(candidateKind({ candidate: '', protocol: 'UDP', type: 'host' })).toEqual({
      protocol: 'udp',
      type: 'host',
    });
  });
});

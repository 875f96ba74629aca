import { describe, expect, it } from 'vitest';
import { candidateIpv4, fixSdpAnyAddress } from './sdp';

const sdp = (...lines: string[]) => lines.join('\r\n') + '\r\n';

describe('fixSdpAnyAddress', () => {
  it.each([
    [
      'no any-address line',
      sdp('v=0', 'c=IN IP4 10.0.0.5', 'a=candidate:1 1 udp 2122260223 10.0.0.5 5000 typ host'),
    ],
    ['no candidates', sdp('v=0', 'c=IN IP4 0.0.0.0', 'm=audio 9 UDP/TLS/RTP/SAVPF 111')],
  ])('leaves a description with %s unchanged', (_name, text) => {
    expect(fixSdpAnyAddress(text)).toBe(text);
  });

  it('uses the first IPv4 host candidate for every any-address line, keeping line endings', () => {
    const text = sdp(
      'v=0',
      'c=IN IP4 0.0.0.0',
      'm=audio 9 UDP/TLS/RTP/SAVPF 111',
      'c=IN IP4 0.0.0.0',
      'a=candidate:1 1 udp 2122260223 0.0.0.0 5000 typ host',
      'a=candidate:2 1 udp 2122260223 fe80::1 5001 typ host',
      'a=candidate:3 1 udp 2122260223 192.168.1.20 5002 typ host',
      'a=candidate:4 1 udp 2122260223 10.0.0.9 5003 typ host',
    );
    const fixed = fixSdpAnyAddress(text);
    expect(fixed.split('\r\n').filter((l) => l.startsWith('c='))).toEqual([
      'c=IN IP4 192.168.1.20',
      'c=IN IP4 192.168.1.20',
    ]);
    expect(fixed.length - text.length).toBe(2 * ('192.168.1.20'.length - '0.0.0.0'.length));
  });

  it('falls back to loopback when the candidates are only names', () => {
    const text = 'v=0\nc=IN IP4 0.0.0.0\na=candidate:1 1 udp 2122260223 3f1c-uuid.local 5000 typ host\n';
    expect(fixSdpAnyAddress(text)).toBe(
      'v=0\nc=IN IP4 127.0.0.1\na=candidate:1 1 udp 2122260223 3f1c-uuid.local 5000 typ host\n',
    );
  });

  it('candidateIpv4 reads the fifth field only when it is a dotted address', () => {
    expect(candidateIpv4('a=candidate:1 1 udp 1 127.0.0.1 5000 typ host')).toBe('127.0.0.1');
    expect(candidateIpv4('a=candidate:1 1 udp 1 x.local 5000 typ host')).toBeNull();
    expect(candidateIpv4('a=candidate:1 1 udp 1 0.0.0.0 5000 typ host')).toBeNull();
  });
});

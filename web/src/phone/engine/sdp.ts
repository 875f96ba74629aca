/**
 * A local description whose connection line names 0.0.0.0 makes some peers send media nowhere; it is
 * rewritten to the address of the first IPv4 host candidate, or loopback when the candidates are names.
 */
export const SDP_ANY_ADDRESS_PATTERN = /^c=IN IP4 0\.0\.0\.0(\r?)$/gm;
export const SDP_FALLBACK_ADDRESS = '127.0.0.1';

const IPV4 = /^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$/;

/** The candidate's address (fifth field after "a=") when it is a dotted IPv4 address other than 0.0.0.0. */
export function candidateIpv4(line: string): string | null {
  const fields = line.replace(/^a=/, '').trim().split(/\s+/);
  const address = fields[4];
  if (!address || !IPV4.test(address) || address === '0.0.0.0') return null;
  return address;
}

export function fixSdpAnyAddress(sdp: string): string {
  if (!new RegExp(SDP_ANY_ADDRESS_PATTERN.source, 'm').test(sdp)) return sdp;
  const candidates = sdp.split(/\r?\n/).filter((l) => l.startsWith('a=candidate:'));
  if (candidates.length === 0) return sdp;
  let address = SDP_FALLBACK_ADDRESS;
  for (const line of candidates) {
    const found = candidateIpv4(line);
    if (found) {
      address = found;
      break;
    }
  }
  return sdp.replace(SDP_ANY_ADDRESS_PATTERN, (_m, cr: string) => `c=IN IP4 ${address}${cr}`);
}

/**
 * When the local description of a call may go out before the engine's candidate gathering ends. The phone
 * names no STUN or TURN server, so every candidate is a host candidate: the UDP candidates of every network
 * come together, and then the engine waits two more steps of 50 ms each only to add active TCP candidates
 * (port 9), which a peer can use only against a passive TCP candidate it offers itself. Waiting for the
 * gathering's end held every INVITE (and every answer) about 100 ms for nothing. The description now goes a
 * moment after the first UDP host candidate, once its sibling networks' candidates are in too, or at once on
 * the first TCP one. Where a STUN or TURN server is configured, the engine's own end is waited for as before.
 */
export const UDP_SIBLINGS_MS = 15;

interface IceCandidateLike {
  candidate?: string;
  protocol?: string | null;
  type?: string | null;
}

/** What the SIP library hands out for each candidate of a gathering it waits on. */
export interface IceCandidateEvent {
  candidate: IceCandidateLike;
  ready: () => void;
}

/** The candidate's transport and type, from its fields or, where the engine has none, from its line. */
export function candidateKind(candidate: IceCandidateLike): { protocol: string; type: string } {
  const fields = (candidate.candidate ?? '').replace(/^a=/, '').trim().split(/\s+/);
  const typ = fields.indexOf('typ');
  return {
    protocol: (candidate.protocol ?? fields[2] ?? '').toLowerCase(),
    type: (candidate.type ?? (typ >= 0 ? fields[typ + 1] : '') ?? '').toLowerCase(),
  };
}

interface SessionLike {
  on(event: 'icecandidate', handler: (e: IceCandidateEvent) => void): unknown;
  connection?: { getConfiguration?: () => RTCConfiguration } | null;
}

/** Lets `session`'s descriptions go once its host candidates are in (see above). */
export function sendOnHostCandidates(
  session: SessionLike,
  schedule: (fn: () => void, ms: number) => unknown = (fn, ms) => setTimeout(fn, ms),
): void {
  // One gathering per description (offer, answer, re-INVITE): each hands out a `ready` of its own.
  const gatherings = new WeakMap<() => void, { sent: boolean; waiting: boolean }>();
  session.on('icecandidate', ({ candidate, ready }) => {
    const servers = session.connection?.getConfiguration?.().iceServers ?? [];
    if (servers.length > 0) return;
    const { protocol, type } = candidateKind(candidate);
    if (type !== 'host' || (protocol !== 'udp' && protocol !== 'tcp')) return;
    let gathering = gatherings.get(ready);
    if (!gathering) gatherings.set(ready, (gathering = { sent: false, waiting: false }));
    const send = () => {
      if (gathering.sent) return;
      gathering.sent = true;
      ready();
    };
    if (protocol === 'tcp') send();
    else if (!gathering.waiting) {
      gathering.waiting = true;
      schedule(send, UDP_SIBLINGS_MS);
    }
  });
}

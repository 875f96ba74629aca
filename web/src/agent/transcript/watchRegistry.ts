/**
 * What the supervisor's watch panel follows: the agent numbers and linked ids whose transcript events reach
 * this connection only because they are watched. The user's own transcript must not take them in.
 */
const agents = new Map<string, number>();
const linkedIds = new Map<string, number>();

function add(map: Map<string, number>, key: string): () => void {
  if (!key) return () => undefined;
  map.set(key, (map.get(key) ?? 0) + 1);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    const left = (map.get(key) ?? 1) - 1;
    if (left > 0) map.set(key, left);
    else map.delete(key);
  };
}

/** Registers a watch; the returned function ends it. */
export function watchTranscript(target: { agentNumber?: string; linkedId?: string }): () => void {
  const stopAgent = add(agents, target.agentNumber ?? '');
  const stopLinked = add(linkedIds, target.linkedId ?? '');
  return () => {
    stopAgent();
    stopLinked();
  };
}

export function isWatchedTranscript(data: { agent_number?: unknown; linked_id?: unknown }): boolean {
  const agent = data.agent_number == null ? '' : String(data.agent_number);
  const linked = data.linked_id == null ? '' : String(data.linked_id);
  return (agent !== '' && agents.has(agent)) || (linked !== '' && linkedIds.has(linked));
}

export function clearTranscriptWatches(): void {
  agents.clear();
  linkedIds.clear();
}

/**
 * What the supervisor's watch panel follows: the agent numbers and linked ids whose transcript events reach
 * this connection only because they are watched. The user's own transcript must not take them in.
 */
interface AgentWatch {
  count: number;
  /** Calls seen starting for the agent: their later events carry the linked id alone. */
  calls: Set<string>;
}

const agents = new Map<string, AgentWatch>();
const linkedIds = new Map<string, number>();

function addLinked(key: string): () => void {
  if (!key) return () => undefined;
  linkedIds.set(key, (linkedIds.get(key) ?? 0) + 1);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    const left = (linkedIds.get(key) ?? 1) - 1;
    if (left > 0) linkedIds.set(key, left);
    else linkedIds.delete(key);
  };
}

function addAgent(key: string): () => void {
  if (!key) return () => undefined;
  const watch = agents.get(key) ?? { count: 0, calls: new Set<string>() };
  watch.count += 1;
  agents.set(key, watch);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    watch.count -= 1;
    if (watch.count <= 0 && agents.get(key) === watch) agents.delete(key);
  };
}

/** Registers a watch; the returned function ends it. */
export function watchTranscript(target: { agentNumber?: string; linkedId?: string }): () => void {
  const stopAgent = addAgent(target.agentNumber ?? '');
  const stopLinked = addLinked(target.linkedId ?? '');
  return () => {
    stopAgent();
    stopLinked();
  };
}

/**
 * Whether an event belongs to a watch. An event that names a watched agent makes its call watched at once:
 * the call's next events, in the same hub frame too, come before the panel has drawn and registered it.
 */
export function isWatchedTranscript(data: { agent_number?: unknown; linked_id?: unknown }): boolean {
  const agent = data.agent_number == null ? '' : String(data.agent_number);
  const linked = data.linked_id == null ? '' : String(data.linked_id);
  const watch = agent !== '' ? agents.get(agent) : undefined;
  if (watch) {
    if (linked !== '') watch.calls.add(linked);
    return true;
  }
  if (linked === '') return false;
  if (linkedIds.has(linked)) return true;
  for (const w of agents.values()) if (w.calls.has(linked)) return true;
  return false;
}

export function clearTranscriptWatches(): void {
  agents.clear();
  linkedIds.clear();
}

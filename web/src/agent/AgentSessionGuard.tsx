/** Stand-in: the agent's queue session is followed once the agent workspace lands. */
export function AgentSessionGuard() {
  return null;
}

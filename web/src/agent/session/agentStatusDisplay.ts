import { useShallow } from 'zustand/react/shallow';
import { useAgentStore } from './agentStore';
import { useSessionStore } from '../../session/sessionStore';
import { usePhoneStore, type CallState } from '../../phone/engine/phoneStore';

export type AgentStatusKind = 'available' | 'ringing' | 'in_call' | 'paused' | 'logged_out';

export const AGENT_STATUS_LABELS: Record<AgentStatusKind, string> = {
  available: 'Disponível',
  ringing: 'Chamando',
  in_call: 'Conversando',
  paused: 'Em pausa',
  logged_out: 'Deslogado',
};

export interface AgentStatusDisplay {
  kind: AgentStatusKind;
  label: string;
  /** When the shown state began (ISO time), or null. */
  since: string | null;
  pauseReason: string;
}

export interface AgentStatusInputs {
  state: string;
  activity: string | null | undefined;
  pauseReason: string | null | undefined;
  startedAt: string | null | undefined;
  callState: CallState | string;
}

const SERVER_ACTIVITIES = new Set(['available', 'ringing', 'in_call', 'paused']);

function phoneActivity(callState: string): 'ringing' | 'in_call' | null {
  if (callState === 'ringing') return 'ringing';
  if (callState === 'connected' || callState === 'connecting' || callState === 'calling') return 'in_call';
  return null;
}

/**
 * What the header shows of the agent: the server's word on the agent's activity, except that the
 * softphone's own ringing or talking wins over an "available" or "paused" the server has not caught up on.
 */
export function agentStatusDisplay(input: AgentStatusInputs): AgentStatusDisplay | null {
  const reason = input.pauseReason ? String(input.pauseReason) : '';
  if (input.state === 'logged_out') {
    return { kind: 'logged_out', label: AGENT_STATUS_LABELS.logged_out, since: null, pauseReason: '' };
  }
  if (input.state !== 'available' && input.state !== 'paused') return null;

  const phone = phoneActivity(String(input.callState));
  const server = SERVER_ACTIVITIES.has(String(input.activity)) ? (input.activity as AgentStatusKind) : null;
  let kind: AgentStatusKind;
  let since: string | null = input.startedAt ?? null;
  if (server) {
    if ((server === 'available' || server === 'paused') && phone) {
      kind = phone;
      since = null;
    } else {
      kind = server;
    }
  } else if (phone) {
    kind = phone;
    since = null;
  } else {
    kind = input.state === 'paused' ? 'paused' : 'available';
  }
  const label = kind === 'paused' && reason ? `Em pausa · ${reason}` : AGENT_STATUS_LABELS[kind];
  return { kind, label, since, pauseReason: reason };
}

export function useAgentStatusDisplay(): AgentStatusDisplay | null {
  const agent = useAgentStore(
    useShallow((s) => ({ state: s.state, activity: s.activity, pauseReason: s.pauseReason })),
  );
  const startedAt = useSessionStore((s) => s.agentStateStartedAt);
  const callState = usePhoneStore((s) => s.callState);
  return agentStatusDisplay({ ...agent, startedAt, callState });
}

/**
 * The agent's team: the roster polled every 30 s and the teammates' live states from the hub. The two
 * never touch each other; the view looks each roster agent up in the map.
 */
import { useEffect, useRef, useState } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import { HttpError } from '../../session/apiClient';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { appLog } from '../../core/log/appLog';
import { agentApi } from './agentApi';
import { readList } from '../../session/records/restRecords';
import { isRecord, rosterAgentShape, textOf } from './agentRecords';
import {
  parseAgentLiveState,
  rosterKey,
  TEAM_LOAD_ERROR,
  TEAM_POLL_MS,
  teamMemo,
  teamTokenDue,
  type AgentLiveStateMap,
  type TeamAgent,
} from './liveState';

export interface AgentTeam {
  loading: boolean;
  error: string;
  queues: unknown[];
  agents: TeamAgent[];
  states: AgentLiveStateMap;
}

const TEAM_EVENTS = ['agent.team.*'];

interface Roster {
  queues: unknown[];
  agents: TeamAgent[];
  token: string;
}

function expiryOf(value: unknown): number {
  const ms = typeof value === 'string' ? Date.parse(value) : NaN;
  return Number.isFinite(ms) ? ms : 0;
}

export function useAgentTeam(): AgentTeam {
  const { connected, subscribe, unsubscribe, on, off } = useCoordination();
  const agentNumber = useSessionStore((s) => s.agentNumber);
  const [initial] = useState(() => teamMemo.read());
  const [roster, setRoster] = useState<Roster>(() =>
    initial
      ? { queues: initial.queues, agents: initial.agents, token: initial.token }
      : { queues: [], agents: [], token: '' },
  );
  const [states, setStates] = useState<AgentLiveStateMap>(() => initial?.states ?? {});
  const [loading, setLoading] = useState(!initial);
  const [error, setError] = useState('');
  // Read by the poll between renders: the accepted key and the held token's expiry.
  const accepted = useRef({ key: initial?.rosterKey ?? '', expiresAt: initial?.tokenExpiresAt ?? 0 });

  useEffect(() => {
    if (loading) return;
    teamMemo.write({
      ...roster,
      states,
      rosterKey: accepted.current.key,
      tokenExpiresAt: accepted.current.expiresAt,
    });
  }, [loading, roster, states]);

  useEffect(() => {
    let mounted = true;
    let inFlight = false;
    const poll = async () => {
      if (inFlight) return;
      inFlight = true;
      try {
        const answer = await agentApi.team();
        if (!mounted) return;
        if (!answer?.success || !isRecord(answer.data)) {
          if (!accepted.current.key) setError(TEAM_LOAD_ERROR);
          return;
        }
        const data = answer.data;
        setError('');
        const key = rosterKey(data.queues, data.agents);
        const token = textOf(data.team_token);
        const due = token !== '' && teamTokenDue(accepted.current.expiresAt);
        if (key === accepted.current.key && !due) return;
        accepted.current = { key, expiresAt: expiryOf(data.expires_at) };
        setRoster({
          queues: Array.isArray(data.queues) ? data.queues : [],
          agents: readList<TeamAgent>(rosterAgentShape, data.agents, 'agent_team') ?? [],
          token,
        });
      } catch (e) {
        if (!mounted) return;
        const status = e instanceof HttpError && e.status > 0 ? e.status : null;
        if (status === 404) return;
        if (!accepted.current.key) setError(TEAM_LOAD_ERROR);
        appLog.warn('agent_team_load_failed', { status });
      } finally {
        inFlight = false;
        if (mounted) setLoading(false);
      }
    };
    void poll();
    const timer = setInterval(() => void poll(), TEAM_POLL_MS);
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, []);

  const token = roster.token;
  useEffect(() => {
    if (!connected || !token || !agentNumber) return undefined;
    const onSnapshot = (payload: HubEventPayload) => {
      if (!isRecord(payload.data)) return;
      const list = Array.isArray(payload.data.agents) ? payload.data.agents : [];
      const next: AgentLiveStateMap = {};
      for (const record of list) {
        const live = parseAgentLiveState(record);
        if (live && isRecord(record)) next[textOf(record.agent_number)] = live;
      }
      setStates(next);
    };
    const onState = (payload: HubEventPayload) => {
      const record = payload.data;
      if (!isRecord(record)) return;
      const number = textOf(record.agent_number);
      if (!number) return;
      const live = parseAgentLiveState(record);
      setStates((prev) => {
        const next = { ...prev };
        if (live) next[number] = live;
        else delete next[number];
        return next;
      });
    };
    on('agent.team.snapshot', onSnapshot);
    on('agent.team.state', onState);
    subscribe(TEAM_EVENTS, { agent_number: String(agentNumber), team_token: token });
    return () => {
      off('agent.team.snapshot', onSnapshot);
      off('agent.team.state', onState);
      unsubscribe(TEAM_EVENTS);
    };
  }, [connected, token, agentNumber, subscribe, unsubscribe, on, off]);

  return { loading, error, queues: roster.queues, agents: roster.agents, states };
}

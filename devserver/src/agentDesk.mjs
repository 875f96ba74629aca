// The agents' side of the contact centre: queue logins, pauses, queue calls and their statistics, the
// team roster with its subscription tokens, and the hub events each change sends. Every answer is read
// from this state and every call changes it; the routes that answer and call are in agentDeskRoutes.
import { randomToken } from './crypto.mjs';
import { HttpError } from './http.mjs';
import { patternMatches } from './hub.mjs';

export const PAUSE_REASONS = [
  { code: 'almoco', name: 'Almoço' },
  { code: 'cafe', name: 'Café' },
  { code: 'banheiro', name: 'Banheiro' },
  { code: 'treinamento', name: 'Treinamento' },
];

const QUEUES = [
  { queue_number: '8001', queue_name: 'Suporte' },
  { queue_number: '8002', queue_name: 'Vendas' },
  { queue_number: '8003', queue_name: 'Retenção' },
];

const CHAT_QUEUES = {
  // Room for the sessions the seed assigns to Ana and a few more.
  atendimento: { queue_id: 'cq-atendimento', queue_name: 'Atendimento WhatsApp', priority: 1, capacity: 6 },
  retencao: { queue_id: 'cq-retencao', queue_name: 'Retenção Chat', priority: 2, capacity: 2 },
};

const DEFAULT_TEAM_TOKEN_TTL_MS = 60 * 60_000;

/** The seeded agents: the app users who are agents and a few teammates who only sit in the queues. */
/** Ana's coffee break of today: 95 minutes ago for 10, or, shortly after midnight, within today still. */
function seededPause(now) {
  const midnight = new Date(now).setHours(0, 0, 0, 0);
  const start = Math.max(now - 95 * 60_000, midnight);
  const end = start + Math.min(10 * 60_000, (now - start) / 2);
  return { id: 'p-2001-0', reason_name: 'Café', started_at: new Date(start).toISOString(), ended_at: new Date(end).toISOString() };
}

function seedAgents(now) {
  const at = (minutes) => new Date(now - minutes * 60_000).toISOString();
  const agent = (fields) => ({
    queues: [],
    chat_queues: [],
    legacy: false,
    tandu_realtime: true,
    state: 'logged_out',
    paused: false,
    pause_reason: '',
    state_since: null,
    paused_at: null,
    logged_in_at: null,
    // A number set through the control route; otherwise the agent's assigned chat sessions are counted.
    chats_active: null,
    chats_capacity: 0,
    call: null,
    // Today's pauses, oldest first: {id, reason_name, started_at, ended_at}.
    pauses: [],
    ...fields,
  });
  return [
    agent({
      agent_number: '2001',
      name: 'Ana Souza',
      extension_number: '1001',
      userEmail: 'ana.souza@demo.quilmo.test',
      queues: ['8001', '8002'],
      chat_queues: ['atendimento'],
      pauses: [seededPause(now)],
    }),
    agent({ agent_number: '2003', name: 'Beatriz Lima', extension_number: '1003', userEmail: 'beatriz.lima@demo.quilmo.test', queues: ['8001'] }),
    agent({
      agent_number: '2004',
      name: 'Rafael Costa',
      extension_number: '1004',
      userEmail: 'rafael.costa@demo.quilmo.test',
      queues: ['8003'],
      chat_queues: ['retencao'],
      state: 'available',
      state_since: at(42),
      logged_in_at: at(42),
    }),
    agent({ agent_number: '2005', name: 'Marcos Rocha', extension_number: '1005', userEmail: 'marcos.rocha@demo.quilmo.test', queues: ['8001'] }),
    agent({ agent_number: '2006', name: 'Fernanda Dias', extension_number: '1006', userEmail: 'fernanda.dias@demo.quilmo.test', queues: ['8002'] }),
    agent({ agent_number: '2011', name: 'Débora Martins', extension_number: '1020', queues: ['8001'], state: 'available', state_since: at(12), logged_in_at: at(95) }),
    agent({
      agent_number: '2012',
      name: 'Gustavo Nunes',
      extension_number: '1021',
      queues: ['8001', '8002'],
      state: 'paused',
      paused: true,
      pause_reason: 'Café',
      state_since: at(6),
      paused_at: at(6),
      logged_in_at: at(180),
    }),
    agent({ agent_number: '2013', name: 'Helena Prado', extension_number: '1022', queues: ['8002'] }),
  ];
}

function emptyStats() {
  return { total: 0, answered: 0, abandoned: 0, waitSum: 0, serviceSum: 0, abandonWaitSum: 0, served: 0 };
}

export class AgentDesk {
  /** `countChats` gives the number of chat sessions assigned to an agent number (the messaging side). */
  constructor(clock = () => Date.now(), countChats = () => 0) {
    this.clock = clock;
    this.countChats = countChats;
    // Listeners are wired once at start and outlive resets.
    this.listeners = new Set();
    this.reset();
  }

  reset() {
    const now = this.clock();
    this.agents = new Map(seedAgents(now).map((a) => [a.agent_number, a]));
    this.pauseReasons = PAUSE_REASONS.map((r) => ({ ...r }));
    this.queues = new Map(QUEUES.map((q) => [q.queue_number, { ...q, stats: emptyStats() }]));
    this.calls = new Map(); // id -> queue call
    this.nextCallId = 1;
    this.teamTokens = new Map(); // token -> { agentNumber, expiresAt }
    this.teamTokenTtlMs = DEFAULT_TEAM_TOKEN_TTL_MS;
    this.statsSeen = false;
    // The chat counts the agents' clients last heard, so that only a change is sent.
    this.chatsHeard = new Map([...this.agents.values()].map((a) => [a.agent_number, this.chatsActive(a)]));
  }

  chatsActive(agent) {
    return Number.isFinite(agent.chats_active) ? agent.chats_active : this.countChats(agent.agent_number);
  }

  iso(ms = this.clock()) {
    return new Date(ms).toISOString();
  }

  /** Other modules (the supervisor's feed) hear every change: { kind: "agent" | "queues", agent? }. */
  onChange(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  changed(change) {
    for (const listener of this.listeners) {
      try {
        listener(change);
      } catch {
        // A listener's fault must not break the call that made the change.
      }
    }
  }

  agent(number) {
    return this.agents.get(String(number)) ?? null;
  }

  agentOfUser(user) {
    if (!user?.agentNumber) return null;
    return this.agent(user.agentNumber);
  }

  /** One agent's state as the hub sends it. */
  record(agent) {
    const rec = {
      agent_number: agent.agent_number,
      state: agent.state,
      pause_reason: agent.paused ? agent.pause_reason : '',
      state_since: agent.state_since,
      extension_number: agent.extension_number,
      logged_in_at: agent.logged_in_at,
    };
    if (agent.chat_queues.length) {
      rec.chats_active = this.chatsActive(agent);
      rec.chats_capacity = agent.chats_capacity || this.chatCapacity(agent);
    }
    return rec;
  }

  chatCapacity(agent) {
    return agent.chat_queues.reduce((sum, key) => sum + (CHAT_QUEUES[key]?.capacity ?? 0), 0);
  }

  loggedIn(agent) {
    return agent.state !== 'logged_out';
  }

  profile(agent) {
    const status = {
      logged_in: this.loggedIn(agent),
      paused: agent.paused,
      pause_reason: agent.paused ? agent.pause_reason : '',
      state_since: agent.state_since,
      paused_at: agent.paused_at,
      logged_in_at: agent.logged_in_at,
      chats_active: this.chatsActive(agent),
      chats_capacity: agent.chats_capacity || this.chatCapacity(agent),
    };
    // The older server knows nothing of activities: it reports only logged in and paused.
    if (!agent.legacy && this.loggedIn(agent)) status.state = agent.state;
    return {
      agent: { agent_number: agent.agent_number, name: agent.name, extension_number: agent.extension_number },
      queues: agent.queues.map((n) => this.queueRef(n)).filter(Boolean),
      chat_queues: agent.chat_queues.map((k) => CHAT_QUEUES[k]).filter(Boolean).map((q) => ({ ...q })),
      pause_reasons: this.pauseReasons.map((r) => ({ ...r })),
      status,
      tandu_realtime: agent.tandu_realtime,
    };
  }

  queueRef(number) {
    const q = this.queues.get(String(number));
    return q ? { queue_number: q.queue_number, queue_name: q.queue_name } : null;
  }

  /** The agents who share a voice queue with this one, itself included. */
  teamOf(agent) {
    const mine = new Set(agent.queues);
    return [...this.agents.values()].filter((a) => a === agent || a.queues.some((q) => mine.has(q)));
  }

  roster(agent) {
    const token = randomToken(18);
    const expiresAt = this.clock() + this.teamTokenTtlMs;
    this.teamTokens.set(token, { agentNumber: agent.agent_number, expiresAt });
    return {
      queues: agent.queues.map((n) => this.queueRef(n)).filter(Boolean),
      agents: this.teamOf(agent).map((a) => ({
        agent_number: a.agent_number,
        name: a.name,
        extension_number: a.extension_number,
        queues: [...a.queues],
        is_me: a === agent,
      })),
      team_token: token,
      expires_at: this.iso(expiresAt),
    };
  }

  /** The agent a team token was handed to, while it is valid and, when given, for that agent number. */
  teamTokenHolder(token, agentNumber) {
    const entry = typeof token === 'string' ? this.teamTokens.get(token) : null;
    if (!entry || this.clock() >= entry.expiresAt) return null;
    if (agentNumber != null && String(agentNumber) !== entry.agentNumber) return null;
    return this.agent(entry.agentNumber);
  }

  // ---- state changes ----

  setState(agent, state, fields = {}) {
    const now = this.iso();
    Object.assign(agent, fields);
    agent.state = state;
    agent.state_since = now;
    return { agent, now };
  }

  login(agent) {
    const now = this.iso();
    agent.logged_in_at = now;
    agent.paused = false;
    agent.pause_reason = '';
    agent.paused_at = null;
    this.setState(agent, 'available');
    return 'agent.login';
  }

  /** Closes the pause in progress, if any, in today's list. */
  endPause(agent) {
    const open = agent.pauses.find((p) => p.ended_at === null);
    if (open) open.ended_at = this.iso();
  }

  logout(agent) {
    this.endPause(agent);
    agent.logged_in_at = null;
    agent.paused = false;
    agent.pause_reason = '';
    agent.paused_at = null;
    this.setState(agent, 'logged_out');
    return 'agent.logout';
  }

  pause(agent, code) {
    const reason = this.pauseReasons.find((r) => r.code === code);
    if (!reason) throw new HttpError(400, 'INVALID_PAUSE_REASON', `Motivo de pausa desconhecido: ${code ?? ''}`);
    if (!this.loggedIn(agent)) throw new HttpError(409, 'AGENT_NOT_LOGGED_IN', 'O agente não está logado na fila');
    this.endPause(agent);
    agent.paused = true;
    agent.pause_reason = reason.name;
    agent.paused_at = this.iso();
    agent.pauses.push({ id: `p-${agent.agent_number}-${agent.pauses.length + 1}`, reason_name: reason.name, started_at: agent.paused_at, ended_at: null });
    // A pause asked for during a call starts when the call ends; the activity stays the call's.
    if (agent.state === 'in_call' || agent.state === 'ringing') agent.state_since = agent.state_since ?? this.iso();
    else this.setState(agent, 'paused');
    return 'agent.paused';
  }

  unpause(agent) {
    if (!this.loggedIn(agent)) throw new HttpError(409, 'AGENT_NOT_LOGGED_IN', 'O agente não está logado na fila');
    if (!agent.paused) throw new HttpError(409, 'AGENT_NOT_PAUSED', 'O agente não está em pausa');
    this.endPause(agent);
    agent.paused = false;
    agent.pause_reason = '';
    agent.paused_at = null;
    if (agent.state === 'paused') this.setState(agent, 'available');
    return 'agent.unpaused';
  }

  /** After a call: back to the pause the agent asked for, or available. */
  settle(agent) {
    if (!this.loggedIn(agent)) return;
    this.setState(agent, agent.paused ? 'paused' : 'available', { call: null });
    if (agent.paused) agent.paused_at = agent.state_since;
  }

  // ---- queue calls ----

  queue(number) {
    const q = this.queues.get(String(number));
    if (!q) throw new HttpError(404, 'NOT_FOUND', `Unknown queue ${number}`);
    return q;
  }

  call(id) {
    const c = this.calls.get(String(id));
    if (!c) throw new HttpError(404, 'NOT_FOUND', `Unknown call ${id}`);
    return c;
  }

  enqueue({ queue_number: queueNumber, caller_id: callerId, caller_name: callerName }) {
    const q = this.queue(queueNumber);
    const id = String(this.nextCallId);
    this.nextCallId += 1;
    const c = {
      id,
      queue_number: q.queue_number,
      caller_id: String(callerId ?? `1199900${String(1000 + Number(id)).slice(-4)}`),
      caller_name: callerName == null ? '' : String(callerName),
      joined_at: this.clock(),
      state: 'waiting',
      agent_number: null,
      answered_at: null,
    };
    this.calls.set(id, c);
    q.stats.total += 1;
    this.statsSeen = true;
    return c;
  }

  /** The live statistics of every queue, as "queue.stats" carries them. */
  statsPayload() {
    const queues = {};
    const now = this.clock();
    // One pass over the calls, not one per queue: under load the desk keeps thousands of finished ones.
    const waitingBy = new Map();
    const inServiceBy = new Map();
    for (const c of this.calls.values()) {
      if (c.state === 'waiting' || c.state === 'offered') {
        const list = waitingBy.get(c.queue_number);
        if (list) list.push(c);
        else waitingBy.set(c.queue_number, [c]);
      } else if (c.state === 'in_service') inServiceBy.set(c.queue_number, (inServiceBy.get(c.queue_number) ?? 0) + 1);
    }
    for (const q of this.queues.values()) {
      const s = q.stats;
      const waiting = waitingBy.get(q.queue_number) ?? [];
      queues[q.queue_number] = {
        total: s.total,
        answered: s.answered,
        abandoned: s.abandoned,
        avg_wait_sec: s.answered ? s.waitSum / s.answered : 0,
        avg_service_sec: s.served ? s.serviceSum / s.served : 0,
        avg_abandon_sec: s.abandoned ? s.abandonWaitSum / s.abandoned : 0,
        waiting: waiting.length,
        in_service: inServiceBy.get(q.queue_number) ?? 0,
        callers: waiting.map((c, i) => ({
          position: i + 1,
          caller_id: c.caller_id,
          caller_name: c.caller_name,
          joined_at: this.iso(c.joined_at),
          wait_sec: Math.max(0, Math.round((now - c.joined_at) / 1000)),
        })),
      };
    }
    return { queues };
  }
}

// ---- hub delivery ----

export function sendToAgent(hub, desk, agent, event, data) {
  // "agent.*" is subscribed with the agent's own number as filter; the legacy events carry it as well.
  hub.emit({ event, data: { agent_number: agent.agent_number, ...data } });
}

/** "agent.team.*" goes to the connections whose subscription holds a valid token of a team with the agent. */
function sendTeamState(hub, desk, agent) {
  const frame = hub.eventFrame('agent.team.state', desk.record(agent));
  for (const conn of hub.connections.values()) {
    const entitled = conn.subscriptions.some((s) => {
      if (!s.events.some((p) => patternMatches(p, 'agent.team.state'))) return false;
      const holder = desk.teamTokenHolder(s.filter?.team_token, s.filter?.agent_number);
      return holder != null && desk.teamOf(holder).includes(agent);
    });
    if (entitled) hub.send(conn, [frame]);
  }
}

export function publishAgent(hub, desk, agent, legacyEvent) {
  if (agent.legacy) {
    if (legacyEvent) {
      const data = legacyEvent === 'agent.paused' ? { reason: agent.pause_reason } : {};
      sendToAgent(hub, desk, agent, legacyEvent, data);
    }
  } else {
    sendToAgent(hub, desk, agent, 'agent.state.changed', desk.record(agent));
  }
  sendTeamState(hub, desk, agent);
  desk.changed({ kind: 'agent', agent });
}

export function publishStats(hub, desk) {
  hub.emit({ event: 'queue.stats', data: desk.statsPayload() });
  desk.changed({ kind: 'queues' });
}

/** Snapshots the hub sends when a connection subscribes (see Hub.snapshotProviders). */
export function snapshots(desk, hub) {
  return (conn, wants, filter) => {
    const frames = [];
    if (wants('agent.login.snapshot')) {
      const number = filter?.agent_number != null ? String(filter.agent_number) : conn.user.agentNumber;
      const agent = number ? desk.agent(number) : null;
      if (number) {
        const logins = agent && desk.loggedIn(agent) ? [desk.record(agent)] : [];
        frames.push(hub.eventFrame('agent.login.snapshot', { agent_number: number, logins }));
      }
    }
    if (wants('agent.team.snapshot')) {
      const holder = desk.teamTokenHolder(filter?.team_token, filter?.agent_number);
      if (holder) {
        const agents = desk.teamOf(holder).map((a) => desk.record(a));
        frames.push(hub.eventFrame('agent.team.snapshot', { agents }));
      }
    }
    if (wants('queue.stats') && desk.statsSeen) frames.push(hub.eventFrame('queue.stats', desk.statsPayload()));
    return frames;
  };
}

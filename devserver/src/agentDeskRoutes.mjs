// The agents' side of the stand-in as the server exposes it: the agent's own REST calls (me, team, login,
// pause), the control calls that tests and the demo drive it with, and the chat counts that follow the
// messaging. Every route reads and changes the AgentDesk's state.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';
import { AgentDesk, publishAgent, publishStats, sendToAgent, snapshots } from './agentDesk.mjs';

// ---- routes ----

function deskAgentOf(desk, state, req) {
  const { user } = authenticate(state, req);
  const agent = desk.agentOfUser(user);
  if (!agent || !user.features.includes('agent')) throw new HttpError(404, 'AGENT_NOT_FOUND', 'Usuário não é agente');
  return agent;
}

function addRestRoutes(r, desk, state, hub) {
  r.add('GET', '/portal/agent/me', ({ req, res }) => ok(res, desk.profile(deskAgentOf(desk, state, req))));

  r.add('GET', '/portal/agent/team', ({ req, res }) => ok(res, desk.roster(deskAgentOf(desk, state, req))));

  const action = (path, run) =>
    r.add('POST', path, ({ req, res, body }) => {
      const agent = deskAgentOf(desk, state, req);
      const legacyEvent = run(agent, body);
      publishAgent(hub, desk, agent, legacyEvent);
      ok(res, { state: agent.state, state_since: agent.state_since });
    });

  action('/portal/agent/login', (agent) => desk.login(agent));
  action('/portal/agent/logout', (agent) => desk.logout(agent));
  action('/portal/agent/pause', (agent, body) => desk.pause(agent, body?.reason_code));
  action('/portal/agent/unpause', (agent) => desk.unpause(agent));
}

function agentFrom(desk, body) {
  const agent = desk.agent(body?.agent_number);
  if (!agent) throw new HttpError(404, 'NOT_FOUND', `Unknown agent ${body?.agent_number}`);
  return agent;
}

function addControlRoutes(r, desk, state, hub, phone) {
  r.add('GET', '/agent-desk', ({ res }) => {
    ok(res, {
      agents: [...desk.agents.values()].map(({ call: _c, ...a }) => ({ ...a, record: desk.record(a) })),
      pause_reasons: desk.pauseReasons,
      calls: [...desk.calls.values()],
      stats: desk.statsPayload(),
      team_token_ttl_ms: desk.teamTokenTtlMs,
      team_tokens: [...desk.teamTokens.entries()].map(([token, e]) => ({ token, agent_number: e.agentNumber, expires_at: desk.iso(e.expiresAt) })),
    });
  });

  // Lifetime of the team tokens handed out from now on; `pause_reasons` replaces the reason list.
  r.add('POST', '/agent-desk/config', ({ res, body }) => {
    if (body.team_token_ttl_s != null) desk.teamTokenTtlMs = Number(body.team_token_ttl_s) * 1000;
    if (Array.isArray(body.pause_reasons)) desk.pauseReasons = body.pause_reasons.map((x) => ({ code: String(x.code), name: String(x.name) }));
    ok(res, { team_token_ttl_ms: desk.teamTokenTtlMs, pause_reasons: desk.pauseReasons });
  });

  // An agent's set-up: voice queues, chat queues (keys atendimento, retencao), live transcription, the
  // legacy form of profile and events, chat counters.
  r.add('POST', '/agent-desk/agent', ({ res, body }) => {
    const agent = agentFrom(desk, body);
    if (Array.isArray(body.queues)) agent.queues = body.queues.map(String);
    if (Array.isArray(body.chat_queues)) agent.chat_queues = body.chat_queues.map(String);
    if (typeof body.tandu_realtime === 'boolean') agent.tandu_realtime = body.tandu_realtime;
    if (typeof body.legacy === 'boolean') agent.legacy = body.legacy;
    if (Number.isFinite(body.chats_active)) agent.chats_active = body.chats_active;
    if (Number.isFinite(body.chats_capacity)) agent.chats_capacity = body.chats_capacity;
    ok(res, desk.profile(agent));
  });

  // Drives an agent as its own client would (a teammate without the app): login, logout, pause, unpause.
  r.add('POST', '/agent-desk/action', ({ res, body }) => {
    const agent = agentFrom(desk, body);
    const run = { login: () => desk.login(agent), logout: () => desk.logout(agent), pause: () => desk.pause(agent, body.reason_code), unpause: () => desk.unpause(agent) }[body.action];
    if (!run) throw new HttpError(400, 'VALIDATION_ERROR', 'action is login, logout, pause or unpause');
    const legacyEvent = run();
    publishAgent(hub, desk, agent, legacyEvent);
    ok(res, desk.record(agent));
  });

  // A caller joins a queue.
  r.add('POST', '/queue/call', ({ res, body }) => {
    const c = desk.enqueue(body ?? {});
    publishStats(hub, desk);
    ok(res, c);
  });

  // The queue rings an agent with the call: "agent.ringing" tells the softphone the queue's label.
  r.add('POST', '/queue/offer', ({ res, body }) => {
    const c = desk.call(body.call_id);
    const agent = agentFrom(desk, body);
    if (c.state !== 'waiting') throw new HttpError(409, 'CALL_NOT_WAITING', 'The call is not waiting');
    c.state = 'offered';
    c.agent_number = agent.agent_number;
    desk.setState(agent, 'ringing', { call: c.id });
    const q = desk.queue(c.queue_number);
    // The call history files the agent's next call from this number under the queue.
    phone?.history.noteQueueCall(agent.extension_number, c.caller_id, q.queue_name, q.queue_number);
    sendToAgent(hub, desk, agent, 'agent.ringing', {
      queue: q.queue_number,
      queue_label: q.queue_name,
      caller_id_num: c.caller_id,
      caller_id_name: c.caller_name,
      call_id: c.id,
    });
    publishAgent(hub, desk, agent, null);
    publishStats(hub, desk);
    ok(res, c);
  });

  r.add('POST', '/queue/answer', ({ res, body }) => {
    const c = desk.call(body.call_id);
    const agent = agentFrom(desk, { agent_number: body.agent_number ?? c.agent_number });
    if (c.state !== 'waiting' && c.state !== 'offered') throw new HttpError(409, 'CALL_NOT_WAITING', 'The call is not waiting');
    const q = desk.queue(c.queue_number);
    c.state = 'in_service';
    c.agent_number = agent.agent_number;
    c.answered_at = desk.clock();
    q.stats.answered += 1;
    q.stats.waitSum += Math.round((c.answered_at - c.joined_at) / 1000);
    desk.setState(agent, 'in_call', { call: c.id });
    publishAgent(hub, desk, agent, null);
    publishStats(hub, desk);
    ok(res, c);
  });

  r.add('POST', '/queue/hangup', ({ res, body }) => {
    const c = desk.call(body.call_id);
    if (c.state !== 'in_service') throw new HttpError(409, 'CALL_NOT_IN_SERVICE', 'The call is not in service');
    const q = desk.queue(c.queue_number);
    c.state = 'ended';
    q.stats.served += 1;
    q.stats.serviceSum += Math.round((desk.clock() - c.answered_at) / 1000);
    const agent = desk.agent(c.agent_number);
    if (agent) {
      desk.settle(agent);
      publishAgent(hub, desk, agent, null);
    }
    publishStats(hub, desk);
    ok(res, c);
  });

  r.add('POST', '/queue/abandon', ({ res, body }) => {
    const c = desk.call(body.call_id);
    if (c.state !== 'waiting' && c.state !== 'offered') throw new HttpError(409, 'CALL_NOT_WAITING', 'The call is not waiting');
    const q = desk.queue(c.queue_number);
    const ringing = c.state === 'offered' ? desk.agent(c.agent_number) : null;
    c.state = 'abandoned';
    q.stats.abandoned += 1;
    q.stats.abandonWaitSum += Math.round((desk.clock() - c.joined_at) / 1000);
    if (ringing) {
      desk.settle(ringing);
      publishAgent(hub, desk, ringing, null);
    }
    publishStats(hub, desk);
    ok(res, c);
  });

  // The older control of the queue logins, kept for the runs that set a login snapshot directly.
  r.add('POST', '/agent', ({ res, body }) => {
    const agent = agentFrom(desk, body);
    if (!Array.isArray(body.logins)) throw new HttpError(400, 'VALIDATION_ERROR', 'agent_number and logins are required');
    const legacyEvent = body.logins.length ? desk.login(agent) : desk.logout(agent);
    publishAgent(hub, desk, agent, legacyEvent);
    ok(res, { agent_number: agent.agent_number, logins: body.logins.length ? [desk.record(agent)] : [] });
  });
}

/** The chat sessions assigned to an agent, as the real server counts an agent's chats. */
function assignedChats(state, agentNumber) {
  let count = 0;
  for (const s of state.messaging?.sessions?.values() ?? []) {
    if (s.status === 'assigned' && String(s.agent_number) === String(agentNumber)) count += 1;
  }
  return count;
}

/** After a change on the messaging side: every agent whose chat count moved hears the new record. */
function syncChats(hub, desk) {
  for (const agent of desk.agents.values()) {
    const count = desk.chatsActive(agent);
    if (desk.chatsHeard.get(agent.agent_number) === count) continue;
    desk.chatsHeard.set(agent.agent_number, count);
    if (agent.chat_queues.length && desk.loggedIn(agent)) publishAgent(hub, desk, agent);
  }
}

/** Wires the agents' routes, control calls and hub snapshots into the server. */
export function installAgentDesk({ state, hub, rest, control, phone }) {
  const desk = new AgentDesk(
    () => state.serverNow(),
    (agentNumber) => assignedChats(state, agentNumber),
  );
  desk.syncChats = () => syncChats(hub, desk);
  state.agentDesk = desk;
  state.onReset(() => desk.reset());
  hub.snapshotProviders.push(snapshots(desk, hub));
  addRestRoutes(rest, desk, state, hub);
  addControlRoutes(control, desk, state, hub, phone);
  return desk;
}

// What a supervisor does to agents: pause, resume and log out through the agents' desk (so the agent's own
// app hears it), call monitoring recorded and refused outside a call, and the live transcript watch, which
// copies the watched agent's transcript events to the supervisor's connection.
import { HttpError, ok } from './http.mjs';
import { publishAgent } from './agentDesk.mjs';
import { addSupervisorDrawers } from './supervisorDrawers.mjs';

const MONITOR = new Set(['listen', 'whisper', 'barge']);
const DESK = new Set(['pause', 'unpause', 'logout']);

export function addSupervisorActions({
  state,
  hub,
  rest,
  control,
  desk,
  transcripts,
  requireSupervisor,
  scope,
  chatSessions,
  chatQueues,
  chatQueuesOf,
  surveys,
}) {
  let log = [];
  let watches = new Map(); // connection id -> Set of agent numbers
  state.onReset(() => {
    log = [];
    watches = new Map();
  });

  const allowed = (flag) => scope()[flag] !== false;

  rest.add('POST', '/portal/supervisor/agents/:agent/:action', ({ req, res, params, body }) => {
    const { user } = requireSupervisor(req);
    const action = params.action;
    if (!DESK.has(action) && !MONITOR.has(action)) {
      throw new HttpError(404, 'NOT_FOUND', `Ação desconhecida: ${action}`);
    }
    const agent = desk.agent(params.agent);
    if (!agent) throw new HttpError(404, 'AGENT_NOT_FOUND', 'Agente não encontrado');
    const entry = { supervisor: user.email, agent_number: agent.agent_number, action, at: new Date(state.serverNow()).toISOString() };
    if (MONITOR.has(action)) {
      if (!allowed('call_monitoring')) throw new HttpError(403, 'MONITORING_DISABLED', 'Monitoria de chamadas não liberada');
      if (agent.state !== 'in_call') throw new HttpError(409, 'AGENT_NOT_IN_CALL', 'O agente não está em uma ligação');
      entry.calling = user.sip?.extension ?? '';
      log.push(entry);
      ok(res, { action, calling: entry.calling });
      return;
    }
    if (!allowed('agent_actions')) throw new HttpError(403, 'AGENT_ACTIONS_DISABLED', 'Ações sobre agentes não liberadas');
    const code = typeof body?.reason_code === 'string' && body.reason_code ? body.reason_code : '';
    let legacyEvent;
    if (action === 'pause' && !code) {
      // A tenant without pause reasons pauses with none.
      if (!desk.loggedIn(agent)) throw new HttpError(409, 'AGENT_NOT_LOGGED_IN', 'O agente não está logado na fila');
      agent.paused = true;
      agent.pause_reason = '';
      agent.paused_at = desk.iso();
      if (agent.state !== 'in_call' && agent.state !== 'ringing') desk.setState(agent, 'paused');
      legacyEvent = 'agent.paused';
    } else if (action === 'pause') legacyEvent = desk.pause(agent, code);
    else if (action === 'unpause') legacyEvent = desk.unpause(agent);
    else legacyEvent = desk.logout(agent);
    entry.reason_code = code;
    log.push(entry);
    publishAgent(hub, desk, agent, legacyEvent);
    ok(res, { state: agent.state, state_since: agent.state_since });
  });

  const currentCall = (agentNumber) => {
    let found = null;
    for (const call of transcripts?.calls?.values() ?? []) {
      if (call.agentNumber === agentNumber && !call.ended) found = call;
    }
    return found;
  };

  hub.commandHandlers.set('transcript.watch', (conn, params) => {
    if (!conn.user.features.includes('supervisor') || !allowed('live_transcription')) {
      return { success: false, error: 'Transcrição ao vivo não liberada para o seu usuário' };
    }
    const number = String(params?.agent_number ?? '');
    if (!desk.agent(number)) return { success: false, error: 'Agente não encontrado' };
    const set = watches.get(conn.id) ?? new Set();
    set.add(number);
    watches.set(conn.id, set);
    const call = currentCall(number);
    return { success: true, data: call ? { snapshot: { linked_id: call.linkedId, ...transcripts.snapshot(call) } } : {} };
  });

  hub.commandHandlers.set('transcript.unwatch', (conn, params) => {
    watches.get(conn.id)?.delete(String(params?.agent_number ?? ''));
    return { success: true, data: {} };
  });

  hub.emitTaps.push(({ event, data, frame }) => {
    if (!event.startsWith('transcript.') || watches.size === 0) return;
    const call = transcripts?.calls?.get(String(data?.linked_id ?? ''));
    const number = String(data?.agent_number ?? call?.agentNumber ?? '');
    if (!number) return;
    for (const [connId, set] of watches) {
      const conn = hub.connections.get(connId);
      if (!conn) {
        watches.delete(connId);
        continue;
      }
      if (!set.has(number) || (call && conn.user.id === call.userId)) continue;
      hub.send(conn, [frame]);
    }
  });

  // ---- open chat sessions ----

  const openSession = (id) => {
    const session = chatSessions().find((s) => String(s.id) === String(id));
    if (!session) throw new HttpError(404, 'NOT_FOUND', 'Atendimento não encontrado');
    if (session.closed_at) throw new HttpError(409, 'SESSION_CLOSED', 'Este atendimento já foi encerrado');
    return session;
  };
  const noteOf = (body) => (typeof body?.note === 'string' ? body.note.trim().slice(0, 1000) : '');

  rest.add('POST', '/portal/supervisor/chats/sessions/:id/close', ({ req, res, params, body }) => {
    const { user } = requireSupervisor(req);
    if (!allowed('agent_actions')) throw new HttpError(403, 'AGENT_ACTIONS_DISABLED', 'Ações sobre atendimentos não liberadas');
    const session = openSession(params.id);
    session.closed_at = new Date(state.serverNow()).toISOString();
    session.closed_by = 'supervisor';
    session.close_reason = typeof body?.reason === 'string' ? body.reason : 'supervisor';
    session.note = noteOf(body);
    log.push({ supervisor: user.email, session: session.id, action: 'close', note: session.note, at: session.closed_at });
    ok(res, { ...session });
  });

  rest.add('POST', '/portal/supervisor/chats/sessions/:id/transfer', ({ req, res, params, body }) => {
    const { user } = requireSupervisor(req);
    if (!allowed('agent_actions')) throw new HttpError(403, 'AGENT_ACTIONS_DISABLED', 'Ações sobre atendimentos não liberadas');
    const session = openSession(params.id);
    const now = new Date(state.serverNow()).toISOString();
    const entry = { supervisor: user.email, session: session.id, action: 'transfer', note: noteOf(body), at: now };
    if (body?.target_queue_id != null) {
      const queue = chatQueues.find((q) => q.queue_id === Number(body.target_queue_id));
      if (!queue) throw new HttpError(404, 'NOT_FOUND', 'Fila de chat não encontrada');
      if (queue.queue_id === Number(session.queue_id)) {
        throw new HttpError(409, 'SAME_QUEUE', 'O atendimento já está nesta fila');
      }
      Object.assign(session, {
        status: 'waiting',
        queue_id: queue.queue_id,
        queue_name: queue.queue_name,
        agent_number: null,
        agent_name: null,
        agent_extension: null,
        queued_at: now,
        assigned_at: null,
        first_response_at: null,
      });
      entry.target_queue_id = queue.queue_id;
    } else if (body?.target_agent_number != null) {
      const agent = desk.agent(String(body.target_agent_number));
      if (!agent || chatQueuesOf(agent).length === 0) throw new HttpError(404, 'NOT_FOUND', 'Agente de chat não encontrado');
      if (!desk.loggedIn(agent) || agent.paused) {
        throw new HttpError(409, 'AGENT_UNAVAILABLE', 'O agente não está logado ou está em pausa');
      }
      if (agent.agent_number === session.agent_number) throw new HttpError(409, 'SAME_AGENT', 'O atendimento já está com este agente');
      Object.assign(session, {
        status: 'assigned',
        agent_number: agent.agent_number,
        agent_name: agent.name,
        agent_extension: agent.extension_number,
        assigned_at: now,
        first_response_at: null,
      });
      entry.target_agent_number = agent.agent_number;
    } else {
      throw new HttpError(400, 'VALIDATION_ERROR', 'Escolha a fila ou o agente de destino');
    }
    log.push(entry);
    ok(res, { ...session });
  });

  addSupervisorDrawers({ state, rest, control, requireSupervisor, desk, chatQueues, surveys });

  control.add('GET', '/supervisor/actions', ({ res }) => {
    ok(res, { actions: log, watches: [...watches].map(([conn, set]) => ({ conn, agents: [...set] })) });
  });
}

// The supervisor side of the stand-in: the scope with its short-lived supervisor token, the "supervisor.*"
// hub feed, the dashboards document per user, and the live agent and queue figures the feed reports.
// Agent and queue changes are taken from the agent's own hub events, so whatever moves an agent (its own
// app, a control call) reaches the supervisors the way the real server would report it.
import { randomToken } from './crypto.mjs';
import { HttpError, ok } from './http.mjs';
import { patternMatches } from './hub.mjs';
import { authenticate } from './rest.mjs';
import { SUPERVISOR_BOTS, SUPERVISOR_CHAT_QUEUES, SUPERVISOR_QUEUES } from './supervisorScope.mjs';
import { addSupervisorToday } from './supervisorToday.mjs';
import { addSupervisorActions } from './supervisorActions.mjs';
import { addSupervisorLoad } from './supervisorLoad.mjs';

const DEFAULT_TOKEN_TTL_S = 3600;

// The agents' chat queue keys map onto the supervisor's chat queues.
const CHAT_QUEUE_OF_KEY = { atendimento: 7, retencao: 8 };

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function freshState() {
  return {
    mode: 'ok', // 'ok' | 'disabled' (403 SUPERVISOR_DISABLED) | 'missing' (404)
    tokenTtlS: DEFAULT_TOKEN_TTL_S,
    sendExpiry: true,
    scopeExtra: {},
    tokens: new Map(), // token -> { userId, expiresAt }
    current: new Map(), // userId -> token
    chatStats: {},
    botStats: {},
    dashboards: new Map(), // userId -> model
    dashboardWrites: [],
    callersHidden: new Set(), // queue numbers whose live records go out without a callers list
    writeDelayMs: 0,
    surveyAnswers: [],
    surveyAlerts: [],
    nextAlertId: 1,
  };
}

export function addSupervisor({ state, hub, rest, control, transcripts }) {
  let sup = freshState();
  state.onReset(() => {
    sup = freshState();
  });
  state.supervisorState = () => sup;
  const desk = state.agentDesk;

  const now = () => state.serverNow();
  const iso = (ms) => new Date(ms).toISOString();

  const scopeAgents = () =>
    [...desk.agents.values()].map((a) => {
      const chat = a.chat_queues.map((key) => CHAT_QUEUE_OF_KEY[key]).filter((id) => id != null);
      return {
        agent_number: a.agent_number,
        name: a.name,
        extension_number: a.extension_number,
        queues: [...a.queues],
        ...(chat.length ? { chat_queues: chat } : {}),
      };
    });
  const scopeQueues = () => {
    const live = [...desk.queues.values()].map((q) => ({ queue_number: q.queue_number, queue_name: q.queue_name }));
    const known = new Set(live.map((q) => q.queue_number));
    return [...live, ...SUPERVISOR_QUEUES.filter((q) => !known.has(q.queue_number)).map((q) => ({ ...q }))];
  };

  /** The user's token, issued anew once half its lifetime has gone (or on demand). */
  const tokenFor = (user, rotate = false) => {
    const held = sup.current.get(user.id);
    const entry = held ? sup.tokens.get(held) : null;
    const ttlMs = sup.tokenTtlS * 1000;
    if (!rotate && entry && entry.expiresAt - Date.now() > ttlMs / 2) return { token: held, ...entry };
    const token = `sup-${randomToken(12)}`;
    const fresh = { userId: user.id, expiresAt: Date.now() + ttlMs };
    sup.tokens.set(token, fresh);
    sup.current.set(user.id, token);
    return { token, ...fresh };
  };

  const tokenValid = (token, user) => {
    const entry = typeof token === 'string' ? sup.tokens.get(token) : null;
    return Boolean(entry && entry.userId === user.id && Date.now() < entry.expiresAt);
  };

  const requireSupervisor = (req) => {
    const auth = authenticate(state, req);
    if (!auth.user.features.includes('supervisor')) throw new HttpError(403, 'FORBIDDEN', 'Access denied');
    return auth;
  };

  // ---- the feed ----

  /** Connections whose "supervisor.*" subscription carries a token that is still good. */
  const feedConnections = () =>
    [...hub.connections.values()].filter((conn) =>
      conn.subscriptions.some(
        (s) => s.events.some((p) => patternMatches(p, 'supervisor.snapshot')) && tokenValid(s.filter?.supervisor_token, conn.user),
      ),
    );

  const publish = (event, data) => {
    let delivered = 0;
    for (const conn of feedConnections()) if (hub.send(conn, [hub.eventFrame(event, data)])) delivered += 1;
    return delivered;
  };

  // An older server's live queue records carry no callers list.
  const liveQueues = () => {
    const queues = desk.statsPayload().queues;
    for (const q of sup.callersHidden) if (queues[q]) delete queues[q].callers;
    return queues;
  };

  const snapshot = () => ({
    agents: [...desk.agents.values()].filter((a) => desk.loggedIn(a)).map((a) => desk.record(a)),
    queues: liveQueues(),
    chat_queues: sup.chatStats,
    bots: sup.botStats,
  });

  hub.snapshotProviders.push((conn, wants, filter) =>
    wants('supervisor.snapshot') && tokenValid(filter?.supervisor_token, conn.user)
      ? [hub.eventFrame('supervisor.snapshot', snapshot())]
      : [],
  );

  // Whatever moves an agent or a queue (the agent's own app, a queue call, a control call) reaches the feed.
  desk.onChange((change) => {
    if (change.kind === 'agent' && change.agent) publish('supervisor.agent.state', desk.record(change.agent));
    else if (change.kind === 'queues') publish('supervisor.queue.stats', { queues: liveQueues() });
  });

  // ---- REST ----

  {
    rest.add('GET', '/portal/supervisor/scope', ({ req, res }) => {
      const { user } = requireSupervisor(req);
      if (sup.mode === 'disabled') throw new HttpError(403, 'SUPERVISOR_DISABLED', 'Supervisor is disabled for this user');
      if (sup.mode === 'missing') throw new HttpError(404, 'NOT_FOUND', 'No route for GET /portal/supervisor/scope');
      const { token, expiresAt } = tokenFor(user);
      ok(res, {
        views: ['dashboard', 'history', 'tandu'],
        queues: scopeQueues(),
        agents: scopeAgents(),
        chat_queues: SUPERVISOR_CHAT_QUEUES.map((q) => ({ ...q })),
        bots: SUPERVISOR_BOTS.map((b) => ({ ...b })),
        pause_reasons: desk.pauseReasons.map((r) => ({ ...r })),
        agent_actions: true,
        call_monitoring: true,
        live_transcription: true,
        wfm_alerts: true,
        surveys: true,
        schedule_reports: true,
        all_agents: false,
        supervisor_token: token,
        ...(sup.sendExpiry ? { expires_at: iso(expiresAt) } : {}),
        ...sup.scopeExtra,
      });
    });

    rest.add('GET', '/portal/supervisor/dashboards', ({ req, res }) => {
      const { user } = requireSupervisor(req);
      const model = sup.dashboards.get(user.id);
      ok(res, model === undefined ? {} : { model });
    });

    rest.add('PUT', '/portal/supervisor/dashboards', async ({ req, res, body }) => {
      const { user } = requireSupervisor(req);
      if (!isRecord(body) || !isRecord(body.model)) {
        throw new HttpError(400, 'VALIDATION_ERROR', 'Validation failed', [{ field: 'model', message: 'model is required' }]);
      }
      const write = { user: user.email, received_at: new Date().toISOString(), finished_at: null, tabs: null };
      sup.dashboardWrites.push(write);
      if (sup.writeDelayMs > 0) await new Promise((r) => setTimeout(r, sup.writeDelayMs));
      sup.dashboards.set(user.id, body.model);
      write.finished_at = new Date().toISOString();
      write.tabs = Array.isArray(body.model.dashboards) ? body.model.dashboards.length : null;
      write.model = body.model;
      state.log(`dashboards de ${user.email} gravados (${write.tabs ?? '?'} abas)`);
      ok(res, { saved: true });
    });
  }

  // ---- control ----

  control.add('GET', '/supervisor', ({ res }) => {
    ok(res, {
      mode: sup.mode,
      token_ttl_s: sup.tokenTtlS,
      tokens: [...sup.current.entries()].map(([userId, token]) => ({
        user: state.userById(userId)?.email,
        token,
        expires_at: iso(sup.tokens.get(token).expiresAt),
      })),
      chat_stats: sup.chatStats,
      bot_stats: sup.botStats,
      dashboard_writes: sup.dashboardWrites,
      survey_answers: sup.surveyAnswers,
      survey_alerts: sup.surveyAlerts,
    });
  });

  // mode, token_ttl_s, send_expiry, rotate_token (for `user`), extra (fields laid over the scope payload).
  control.add('POST', '/supervisor/scope', ({ res, body }) => {
    if (body.mode != null) {
      if (!['ok', 'disabled', 'missing'].includes(body.mode)) throw new HttpError(400, 'VALIDATION_ERROR', 'mode is ok, disabled or missing');
      sup.mode = body.mode;
    }
    if (body.token_ttl_s != null) sup.tokenTtlS = Math.max(1, Number(body.token_ttl_s) || DEFAULT_TOKEN_TTL_S);
    if (body.send_expiry != null) sup.sendExpiry = body.send_expiry !== false;
    if (isRecord(body.extra)) sup.scopeExtra = body.extra;
    let token = null;
    if (body.rotate_token) {
      const user = state.userByRef(body.user ?? 'carlos.pereira@demo.quilmo.test');
      if (!user) throw new HttpError(404, 'NOT_FOUND', 'Unknown user');
      token = tokenFor(user, true).token;
    }
    ok(res, { mode: sup.mode, token_ttl_s: sup.tokenTtlS, token });
  });

  // Live records of these queues without a callers list (as a server of an older version sends them).
  control.add('POST', '/supervisor/live-callers', ({ res, body }) => {
    const queues = Array.isArray(body.hidden) ? body.hidden.map(String) : [];
    sup.callersHidden = new Set(queues);
    ok(res, { hidden: queues, delivered: publish('supervisor.queue.stats', { queues: liveQueues() }) });
  });

  const mergeInto = (target, entries) => {
    for (const [key, value] of Object.entries(entries)) target[key] = value;
  };

  control.add('POST', '/supervisor/chat-stats', ({ res, body }) => {
    if (!isRecord(body.queues)) throw new HttpError(400, 'VALIDATION_ERROR', 'queues is required');
    mergeInto(sup.chatStats, body.queues);
    ok(res, { delivered: publish('supervisor.chat.stats', { queues: body.queues }) });
  });

  control.add('POST', '/supervisor/bot-stats', ({ res, body }) => {
    if (!isRecord(body.bots)) throw new HttpError(400, 'VALIDATION_ERROR', 'bots is required');
    mergeInto(sup.botStats, body.bots);
    ok(res, { delivered: publish('supervisor.bot.stats', { bots: body.bots }) });
  });

  control.add('POST', '/supervisor/wfm-alert', ({ res, body }) => {
    ok(res, { delivered: publish('supervisor.wfm.alert', { title: body.title, body: body.body }) });
  });

  // One survey answer: recorded for the day's figures and the latest answers; a score at or under `alert_at`
  // (NPS 0-10, default 6; CSAT 1-5, default 2) also raises a low-score alert for the run.
  const recordSurveyAnswer = (body) => {
    const runId = Number(body.run_id);
    if (!Number.isInteger(runId) || runId <= 0) throw new HttpError(400, 'VALIDATION_ERROR', 'run_id must be a positive integer');
    const kind = body.kind === 'csat' ? 'csat' : 'nps';
    const score = Number(body.score);
    if (!Number.isFinite(score)) throw new HttpError(400, 'VALIDATION_ERROR', 'score is required');
    const text = (v) => (typeof v === 'string' ? v : '');
    const queueNumber = text(body.queue_number);
    const agentNumber = text(body.agent_number);
    const answer = {
      run_id: runId,
      kind,
      score,
      channel: text(body.channel) || 'voice',
      queue_number: queueNumber,
      chat_queue_id: Number.isInteger(body.chat_queue_id) ? body.chat_queue_id : 0,
      agent_number: agentNumber,
      comment: text(body.comment),
      answered_at: iso(now()),
      // What the latest answers table shows of it.
      question_key: text(body.question_key) || kind,
      question: text(body.question) || (kind === 'nps' ? 'Quanto você recomendaria?' : 'Como foi o atendimento?'),
      value_label: String(score),
      class: kind === 'nps' ? (score >= 9 ? 'promotor' : score >= 7 ? 'neutro' : 'detrator') : null,
      alert: false,
      agent: desk.agent(agentNumber)?.name ?? '',
      queue:
        scopeQueues().find((q) => q.queue_number === queueNumber)?.queue_name ??
        SUPERVISOR_CHAT_QUEUES.find((q) => q.queue_id === body.chat_queue_id)?.queue_name ??
        '',
      customer: text(body.customer),
      customer_number: text(body.customer_number),
    };
    sup.surveyAnswers.push(answer);
    const delivered = publish('supervisor.survey.answer', { run_id: runId });
    const limit = Number.isFinite(Number(body.alert_at)) && body.alert_at != null ? Number(body.alert_at) : kind === 'csat' ? 2 : 6;
    let alert = null;
    if (score <= limit) {
      answer.alerted = true;
      alert = {
        id: sup.nextAlertId,
        run_id: runId,
        kind,
        score,
        acked: false,
        created_at: answer.answered_at,
        email_status: text(body.email_status) || 'sent',
      };
      sup.nextAlertId += 1;
      sup.surveyAlerts.push(alert);
      Object.assign(answer, { alert: true, alert_id: alert.id, alert_acknowledged_at: null, alert_acknowledged_by: null });
      publish('supervisor.survey.alert', {
        run_id: runId,
        alert_id: alert.id,
        channel: answer.channel,
        queue_number: answer.queue_number,
        chat_queue_id: answer.chat_queue_id,
        agent_number: answer.agent_number,
      });
    }
    return { answer, alert, delivered };
  };
  control.add('POST', '/supervisor/survey-answer', ({ res, body }) => ok(res, recordSurveyAnswer(body)));

  control.add('POST', '/supervisor/survey-run', ({ res, body }) => {
    ok(res, { delivered: publish('supervisor.survey.run', { run_id: body.run_id ?? null, status: body.status ?? 'offered' }) });
  });

  // Raw feed event for edge cases (a malformed payload, an event the server has no reason to send).
  control.add('POST', '/supervisor/emit', ({ res, body }) => {
    if (typeof body.event !== 'string' || !body.event.startsWith('supervisor.')) {
      throw new HttpError(400, 'VALIDATION_ERROR', 'event must be a supervisor event');
    }
    ok(res, { delivered: publish(body.event, body.data ?? {}) });
  });

  control.add('POST', '/supervisor/dashboards', ({ res, body }) => {
    const user = state.userByRef(body.user ?? 'carlos.pereira@demo.quilmo.test');
    if (!user) throw new HttpError(404, 'NOT_FOUND', 'Unknown user');
    if (body.model === null) sup.dashboards.delete(user.id);
    else if (body.model !== undefined) sup.dashboards.set(user.id, body.model);
    if (body.write_delay_ms != null) sup.writeDelayMs = Math.max(0, Number(body.write_delay_ms) || 0);
    ok(res, { user: user.email, has_model: sup.dashboards.has(user.id), write_delay_ms: sup.writeDelayMs });
  });

  const dayFigures = addSupervisorToday({ state, hub, rest, control, desk, requireSupervisor, surveyAnswers: () => sup.surveyAnswers });
  addSupervisorActions({
    state,
    hub,
    rest,
    control,
    desk,
    transcripts,
    requireSupervisor,
    scope: () => sup.scopeExtra,
    chatSessions: dayFigures.chatSessions,
    chatQueues: SUPERVISOR_CHAT_QUEUES,
    chatQueuesOf: (agent) => agent.chat_queues.map((key) => CHAT_QUEUE_OF_KEY[key]).filter((id) => id != null),
    surveys: { answers: () => sup.surveyAnswers, alerts: () => sup.surveyAlerts, record: recordSurveyAnswer },
  });

  addSupervisorLoad({ state, hub, control, desk, initial: state.options.supervisorLoad });

  return { publish, state: () => sup };
}

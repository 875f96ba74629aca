// The supervisor's day figures: computed from the agents' desk (queue calls, agents' states and pauses) and
// from what control calls recorded (chat sessions, bot days, Tandu analyses, survey answers, schedules).
// Faults (404, 403, a late answer) come from the server's general fault control on each path.
import { HttpError, ok } from './http.mjs';

const SLA_ANSWER_TARGET_S = 20;
const SLA_ABANDON_TARGET_S = 5;
const DEFAULT_BANDS = [15, 30, 60, 120];

function freshDay() {
  return {
    formula: 'exclude_short_abandons',
    goalPct: 80,
    waitBands: [...DEFAULT_BANDS],
    reportQueues: true,
    reportAgents: true,
    callEnds: new Map(), // call id -> ms when its talk ended
    pauses: {}, // agent number -> { count, sec, since }
    firstLogin: {}, // agent number -> ISO
    chatSessions: [],
    nextSessionId: 1,
    botDay: { bots: [], hourly: [] },
    tandu: null,
    wfm: [],
  };
}

const secs = (ms) => Math.max(0, Math.round(ms / 1000));
const avg = (sum, n) => (n > 0 ? sum / n : 0);

export function addSupervisorToday({ state, hub, rest, control, desk, requireSupervisor, surveyAnswers }) {
  let day = freshDay();
  state.onReset(() => {
    day = freshDay();
  });

  // Talk ends and pauses are learned as they happen.
  desk.onChange((change) => {
    const now = desk.clock();
    if (change.kind === 'queues') {
      for (const c of desk.calls.values()) if (c.state === 'ended' && !day.callEnds.has(c.id)) day.callEnds.set(c.id, now);
    }
    if (change.kind === 'agent' && change.agent) {
      const a = change.agent;
      const p = day.pauses[a.agent_number] ?? (day.pauses[a.agent_number] = { count: 0, sec: 0, since: null });
      if (a.state === 'paused' && p.since == null) {
        p.since = now;
        p.count += 1;
      } else if (a.state !== 'paused' && p.since != null) {
        p.sec += secs(now - p.since);
        p.since = null;
      }
      if (a.logged_in_at && !day.firstLogin[a.agent_number]) day.firstLogin[a.agent_number] = a.logged_in_at;
    }
  });

  const waitOf = (c, now) => secs((c.answered_at ?? (c.state === 'waiting' || c.state === 'offered' ? now : day.callEnds.get(c.id) ?? now)) - c.joined_at);
  const talkOf = (c, now) => (c.answered_at == null ? 0 : secs((day.callEnds.get(c.id) ?? now) - c.answered_at));

  function today() {
    const now = desk.clock();
    const calls = [...desk.calls.values()];
    const queues = [];
    const reportQueues = [];
    const hourly = new Map();
    for (const q of desk.queues.values()) {
      const mine = calls.filter((c) => c.queue_number === q.queue_number);
      const answered = mine.filter((c) => c.answered_at != null);
      const abandoned = mine.filter((c) => c.state === 'abandoned');
      const ended = answered.filter((c) => day.callEnds.has(c.id));
      const inSla = answered.filter((c) => waitOf(c, now) <= SLA_ANSWER_TARGET_S).length;
      const shortAbandons = abandoned.filter((c) => waitOf(c, now) <= SLA_ABANDON_TARGET_S).length;
      const base = day.formula === 'exclude_short_abandons' ? mine.length - shortAbandons : answered.length;
      const row = {
        queue_number: q.queue_number,
        queue_name: q.queue_name,
        total: mine.length,
        answered: answered.length,
        abandoned: abandoned.length,
        timeout: 0,
        avg_wait_sec: avg(answered.reduce((s, c) => s + waitOf(c, now), 0), answered.length),
        avg_talk_sec: avg(ended.reduce((s, c) => s + talkOf(c, now), 0), ended.length),
        max_wait_sec: mine.reduce((m, c) => Math.max(m, waitOf(c, now)), 0),
        avg_abandon_sec: avg(abandoned.reduce((s, c) => s + waitOf(c, now), 0), abandoned.length),
        answered_in_sla: inSla,
        sl_base: base,
        sl_pct: base > 0 ? (inSla * 100) / base : -1,
      };
      queues.push(row);
      const band = (list, i) => {
        const lo = i === 1 ? -Infinity : day.waitBands[i - 2];
        const hi = i > day.waitBands.length ? Infinity : day.waitBands[i - 1];
        return list.filter((c) => waitOf(c, now) > lo && waitOf(c, now) <= hi).length;
      };
      const extra = {
        queue_number: q.queue_number,
        timeout: 0,
        exit_key: 0,
        exit_empty: 0,
        transferred: 0,
        talk_total: answered.reduce((s, c) => s + talkOf(c, now), 0),
        wait_max_answered: answered.reduce((m, c) => Math.max(m, waitOf(c, now)), 0),
        wait_max_abandoned: abandoned.reduce((m, c) => Math.max(m, waitOf(c, now)), 0),
        talk_max: answered.reduce((m, c) => Math.max(m, talkOf(c, now)), 0),
        peak_waiting: mine.length ? 1 : 0,
      };
      for (let i = 1; i <= 5; i += 1) {
        extra[`band_answered_${i}`] = band(answered, i);
        extra[`band_abandoned_${i}`] = band(abandoned, i);
      }
      reportQueues.push(extra);
      for (const c of mine) {
        const hour = new Date(c.joined_at).getHours();
        const key = `${q.queue_number}|${hour}`;
        const h = hourly.get(key) ?? { queue_number: q.queue_number, hour, received: 0, answered: 0, lost: 0 };
        h.received += 1;
        if (c.answered_at != null) h.answered += 1;
        if (c.state === 'abandoned') h.lost += 1;
        hourly.set(key, h);
      }
    }
    const agents = [];
    const reportAgents = [];
    for (const a of desk.agents.values()) {
      const mine = calls.filter((c) => c.agent_number === a.agent_number && c.answered_at != null);
      const talk = mine.reduce((s, c) => s + talkOf(c, now), 0);
      const p = day.pauses[a.agent_number] ?? { count: 0, sec: 0, since: null };
      const pauseSec = p.sec + (p.since != null ? secs(now - p.since) : 0);
      agents.push({
        agent_number: a.agent_number,
        answered: mine.length,
        missed: 0,
        total_talk_sec: talk,
        avg_talk_sec: avg(talk, mine.length),
        pause_sec: pauseSec,
        pause_count: p.count,
      });
      const loggedIn = desk.loggedIn(a);
      const first = day.firstLogin[a.agent_number] ?? (loggedIn ? a.logged_in_at : null);
      reportAgents.push({
        agent_number: a.agent_number,
        answered: mine.length,
        no_answer: 0,
        canceled: 0,
        talk_total: talk,
        pause_sec: pauseSec,
        pauses: p.count,
        logged: loggedIn && a.logged_in_at ? secs(now - Date.parse(a.logged_in_at)) : 0,
        still_logged: loggedIn,
        tma: mine.length ? talk / mine.length : null,
        transferred: 0,
        direct_in: 0,
        direct_out: 0,
        direct_internal: 0,
        direct_talk: 0,
        ring_avg: null,
        ring_max: null,
        first_login: first,
        idle_pct: null,
      });
    }
    return {
      generated_at: new Date(now).toISOString(),
      sla: {
        goal_pct: day.goalPct,
        answer_target_sec: SLA_ANSWER_TARGET_S,
        abandon_target_sec: SLA_ABANDON_TARGET_S,
        formula: day.formula,
      },
      queues,
      agents,
      hourly: [...hourly.values()].sort((x, y) => x.hour - y.hour),
      wait_bands: [...day.waitBands],
      ...(day.reportQueues ? { report_queues: reportQueues } : {}),
      ...(day.reportAgents ? { report_agents: reportAgents } : {}),
    };
  }

  function chatsToday() {
    const now = desk.clock();
    const byQueue = new Map();
    for (const s of day.chatSessions) {
      const q =
        byQueue.get(s.queue_id) ??
        { queue_id: s.queue_id, waiting_now: 0, active_now: 0, longest_wait_sec: 0, received: 0, answered: 0, unanswered: 0, in_sla: 0, waits: [], replies: [], durations: [] };
      q.received += 1;
      const open = !s.closed_at;
      if (open && !s.assigned_at) {
        q.waiting_now += 1;
        q.longest_wait_sec = Math.max(q.longest_wait_sec, secs(now - Date.parse(s.queued_at)));
      }
      if (open && s.assigned_at) q.active_now += 1;
      if (s.assigned_at) {
        q.answered += 1;
        const wait = secs(Date.parse(s.assigned_at) - Date.parse(s.queued_at));
        q.waits.push(wait);
        if (wait <= 60) q.in_sla += 1;
        if (s.first_response_at) q.replies.push(secs(Date.parse(s.first_response_at) - Date.parse(s.queued_at)));
        if (s.closed_at) q.durations.push(secs(Date.parse(s.closed_at) - Date.parse(s.assigned_at)));
      } else if (!open) q.unanswered += 1;
      byQueue.set(s.queue_id, q);
    }
    const mean = (list) => (list.length ? list.reduce((a, b) => a + b, 0) / list.length : null);
    const queues = [...byQueue.values()].map(({ waits, replies, durations, ...q }) => ({
      ...q,
      tme: mean(waits),
      first_reply_avg: mean(replies),
      tma: mean(durations),
    }));
    const agents = new Map();
    for (const s of day.chatSessions.filter((x) => x.agent_number && x.assigned_at)) {
      const a = agents.get(s.agent_number) ?? { agent_number: s.agent_number, answered: 0, open_now: 0, first_reply_avg: null, tma: null };
      a.answered += 1;
      if (!s.closed_at) a.open_now += 1;
      agents.set(s.agent_number, a);
    }
    const hourly = new Map();
    for (const s of day.chatSessions) {
      const hour = new Date(Date.parse(s.queued_at)).getHours();
      const h = hourly.get(hour) ?? { hour, received: 0, answered: 0, unanswered: 0 };
      h.received += 1;
      if (s.assigned_at) h.answered += 1;
      else if (s.closed_at) h.unanswered += 1;
      hourly.set(hour, h);
    }
    return { queues, agents: [...agents.values()], hourly: [...hourly.values()].sort((x, y) => x.hour - y.hour) };
  }

  function surveysToday() {
    const answers = surveyAnswers();
    const row = (list) => {
      const nps = list.filter((a) => a.kind === 'nps');
      const csat = list.filter((a) => a.kind === 'csat');
      const promoters = nps.filter((a) => a.score >= 9).length;
      const detractors = nps.filter((a) => a.score <= 6).length;
      const passives = nps.length - promoters - detractors;
      const runs = new Set(list.map((a) => a.run_id)).size;
      const pct = (n, d) => (d > 0 ? (n * 100) / d : null);
      const satisfied = csat.filter((a) => a.score >= 4).length;
      return {
        nps: nps.length ? Math.round(((promoters - detractors) * 100) / nps.length) : null,
        nps_answers: nps.length,
        nps_avg: nps.length ? nps.reduce((s, a) => s + a.score, 0) / nps.length : null,
        promoters,
        passives,
        detractors,
        promoters_pct: pct(promoters, nps.length),
        passives_pct: pct(passives, nps.length),
        detractors_pct: pct(detractors, nps.length),
        attendances: runs,
        offered: runs,
        completed: runs,
        partial: 0,
        no_answer: 0,
        in_progress: 0,
        not_offered: 0,
        response_rate: runs ? 100 : null,
        csat_avg: csat.length ? csat.reduce((s, a) => s + a.score, 0) / csat.length : null,
        csat_answers: csat.length,
        csat_satisfied: satisfied,
        csat_satisfied_pct: pct(satisfied, csat.length),
        comments: list.filter((a) => a.comment).length,
        voice_comments: 0,
        alerts: list.filter((a) => a.alerted).length,
        alerts_open: list.filter((a) => a.alerted && !a.acked).length,
      };
    };
    const group = (keyOf) => {
      const map = new Map();
      for (const a of answers) {
        const key = keyOf(a);
        map.set(key, [...(map.get(key) ?? []), a]);
      }
      return [...map.entries()];
    };
    const queueName = (n) => [...desk.queues.values()].find((q) => q.queue_number === n)?.queue_name ?? '';
    const agentName = (n) => desk.agent(n)?.name ?? '';
    const hourly = group((a) => new Date(Date.parse(a.answered_at)).getHours()).map(([hour, list]) => {
      const runs = new Set(list.map((a) => a.run_id)).size;
      return { hour, completed: runs, partial: 0, no_answer: 0, offered: runs };
    });
    return {
      totals: row(answers),
      queues: group((a) => (a.channel === 'voice' ? `v:${a.queue_number}` : `c:${a.chat_queue_id}`)).map(([key, list]) => {
        const a = list[0];
        return a.channel === 'voice'
          ? { ...row(list), queue_channel: 'voice', queue_number: a.queue_number, queue: queueName(a.queue_number) }
          : { ...row(list), queue_channel: 'chat', chat_queue_id: a.chat_queue_id, queue: '' , key };
      }),
      agents: group((a) => a.agent_number).map(([number, list]) => ({
        ...row(list),
        agent_number: number,
        agent: agentName(number),
        agent_transferred: false,
      })),
      questions: group((a) => a.kind).map(([kind, list]) => ({
        ...row(list),
        question_key: kind,
        question: kind === 'nps' ? 'Quanto você recomendaria?' : 'Como foi o atendimento?',
        kind,
      })),
      hourly: hourly.sort((x, y) => x.hour - y.hour),
      latest: answers.slice(-10).reverse(),
    };
  }

  function wfmToday() {
    return {
      agents: day.wfm.map((w) => {
        const a = desk.agent(w.agent_number);
        const kind = a ? a.state : 'logged_out';
        const inAdherence =
          w.expected === 'off' ||
          (w.expected === 'work' && ['available', 'ringing', 'in_call'].includes(kind)) ||
          (w.expected === 'break' && kind === 'paused');
        return {
          agent_number: w.agent_number,
          shift: w.shift,
          expected: w.expected,
          in_adherence: inAdherence,
          out_since: inAdherence ? null : (a?.state_since ?? null),
          adherence: { scheduled_sec: w.scheduled_sec ?? 28800, pct: w.adherence_pct ?? 100 },
        };
      }),
    };
  }

  const P = '/portal/supervisor';
  rest.add('GET', `${P}/today`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, today());
  });
  rest.add('GET', `${P}/chats/today`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, chatsToday());
  });
  rest.add('GET', `${P}/chats/active`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, { sessions: day.chatSessions.filter((s) => !s.closed_at).map((s) => ({ ...s })) });
  });
  rest.add('GET', `${P}/bots/today`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, { bots: day.botDay.bots.map((b) => ({ ...b })), hourly: day.botDay.hourly.map((h) => ({ ...h })) });
  });
  rest.add('GET', `${P}/tandu/today`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, day.tandu ?? { totals: { analyzed: 0, avg_score: null, satisfied: 0, neutral: 0, dissatisfied: 0, checklist_items: 0, checklist_failed: 0, alerts_total: 0, alerts_open: 0, talk_seconds: 0 }, by_queue: [], by_subject: [] });
  });
  rest.add('GET', `${P}/surveys/today`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, surveysToday());
  });
  rest.add('GET', `${P}/wfm/today`, ({ req, res }) => {
    requireSupervisor(req);
    ok(res, wfmToday());
  });

  // ---- control ----

  // formula, goal_pct, wait_bands (3 or 4 limits), report_queues / report_agents (false leaves them out).
  control.add('POST', '/supervisor/today', ({ res, body }) => {
    if (typeof body.formula === 'string') day.formula = body.formula;
    if (Number.isFinite(body.goal_pct)) day.goalPct = body.goal_pct;
    if (Array.isArray(body.wait_bands)) day.waitBands = body.wait_bands.map(Number);
    if (typeof body.report_queues === 'boolean') day.reportQueues = body.report_queues;
    if (typeof body.report_agents === 'boolean') day.reportAgents = body.report_agents;
    ok(res, today());
  });

  // A caller waiting in a queue since `waited_s` seconds ago (a call of the agents' desk).
  control.add('POST', '/supervisor/waiting-caller', ({ res, body }) => {
    const c = desk.enqueue(body ?? {});
    c.joined_at = desk.clock() - (Number(body.waited_s) || 0) * 1000;
    hub.emit({ event: 'queue.stats', data: desk.statsPayload() });
    desk.changed({ kind: 'queues' });
    ok(res, c);
  });

  // An open chat session: status waiting (no agent) or assigned (with `agent_number`).
  control.add('POST', '/supervisor/chat-session', ({ res, body }) => {
    const queueId = Number(body.queue_id);
    if (!Number.isInteger(queueId)) throw new HttpError(400, 'VALIDATION_ERROR', 'queue_id is required');
    const now = desk.clock();
    const agent = body.agent_number ? desk.agent(body.agent_number) : null;
    const queuedAt = new Date(now - (Number(body.queued_s_ago) || 0) * 1000).toISOString();
    const session = {
      id: `cs-${day.nextSessionId++}`,
      status: agent ? 'assigned' : 'waiting',
      queue_id: queueId,
      queue_name: typeof body.queue_name === 'string' ? body.queue_name : '',
      channel_type: typeof body.channel_type === 'string' ? body.channel_type : 'whatsapp',
      customer_name: typeof body.customer_name === 'string' ? body.customer_name : 'Cliente',
      agent_number: agent?.agent_number ?? null,
      agent_name: agent?.name ?? null,
      agent_extension: agent?.extension_number ?? null,
      queued_at: queuedAt,
      assigned_at: agent ? new Date(now).toISOString() : null,
      first_response_at: agent && body.replied ? new Date(now).toISOString() : null,
      last_customer_msg_at: queuedAt,
      last_agent_msg_at: null,
      closed_at: null,
    };
    day.chatSessions.push(session);
    ok(res, session);
  });

  control.add('POST', '/supervisor/chat-session/close', ({ res, body }) => {
    const session = day.chatSessions.find((s) => s.id === body.id);
    if (!session) throw new HttpError(404, 'NOT_FOUND', 'Unknown session');
    session.closed_at = new Date(desk.clock()).toISOString();
    ok(res, session);
  });

  control.add('POST', '/supervisor/bot-day', ({ res, body }) => {
    if (Array.isArray(body.bots)) day.botDay.bots = body.bots;
    if (Array.isArray(body.hourly)) day.botDay.hourly = body.hourly;
    ok(res, day.botDay);
  });

  control.add('POST', '/supervisor/tandu', ({ res, body }) => {
    day.tandu = body && typeof body === 'object' ? body : null;
    ok(res, day.tandu);
  });

  // The agents' shifts today: [{agent_number, shift, expected ("work", "break", "off"), adherence_pct}].
  control.add('POST', '/supervisor/wfm', ({ res, body }) => {
    if (!Array.isArray(body.agents)) throw new HttpError(400, 'VALIDATION_ERROR', 'agents is required');
    day.wfm = body.agents;
    ok(res, wfmToday());
  });

  return { chatSessions: () => day.chatSessions };
}

// The call centre's reports of the stand-in: queues, single calls, agents and their pauses, schedule
// adherence and the calls the schedule blocked.
import { REPORT_AGENTS } from './reportsSeed.mjs';
import { DEFAULT_SLA, DEFAULT_WAIT_BANDS, avg, count, daysBetween, group, groupMembers, inDates, max, only, pct, queueName, round0, round1, sum, weekOf, weekdayOf } from './reportGroups.mjs';

// Calls and queues.

function scopedCalls(R, q, s) {
  return R.calls.filter(
    (c) =>
      s.queues.has(c.queue_number) &&
      inDates(c.entered_at, q) &&
      only(q.queues, c.queue_number) &&
      only(q.agents, c.agent_number) &&
      only(q.results, c.result),
  );
}

function queueMetrics(calls, settings) {
  const answered = calls.filter((c) => c.result === 'answered');
  const abandoned = calls.filter((c) => c.result === 'abandoned');
  const ended = answered.filter((c) => c.talk_ended);
  const bands = settings.wait_bands.length === 4 ? settings.wait_bands : DEFAULT_WAIT_BANDS;
  const bandOf = (w) => {
    for (let i = 0; i < 4; i++) if (w <= bands[i]) return i;
    return 4;
  };
  const sla = settings.sla ?? DEFAULT_SLA;
  const target = Number(sla.answer_target_sec) || 20;
  const inSla = count(answered, (c) => c.wait <= target);
  const shortAbandons = count(abandoned, (c) => c.wait <= (Number(sla.abandon_target_sec) || 0));
  const received = calls.length;
  const slBase = sla.formula === 'exclude_short_abandons' ? received - shortAbandons : answered.length;
  const row = {
    received,
    answered: answered.length,
    abandoned: abandoned.length,
    timeout: count(calls, (c) => c.result === 'timeout'),
    exit_key: count(calls, (c) => c.result === 'key'),
    exit_empty: count(calls, (c) => c.result === 'empty'),
    transferred: count(answered, (c) => c.transferred),
    answered_pct: round1(pct(answered.length, received)),
    abandon_pct: round1(pct(abandoned.length, received)),
    in_sla: inSla,
    sl: round1(pct(inSla, slBase)),
    sl_base: slBase,
    tme: round0(avg(sum(answered, (c) => c.wait), answered.length)),
    wait_answered_sum: sum(answered, (c) => c.wait),
    wait_avg_abandoned: round0(avg(sum(abandoned, (c) => c.wait), abandoned.length)),
    wait_abandoned_sum: sum(abandoned, (c) => c.wait),
    wait_max_answered: answered.length ? max(answered, (c) => c.wait) : null,
    wait_max_abandoned: abandoned.length ? max(abandoned, (c) => c.wait) : null,
    tma: round0(avg(sum(ended, (c) => c.talk), ended.length)),
    talk_total: sum(ended, (c) => c.talk),
    talk_max: answered.length ? max(answered, (c) => c.talk) : null,
    talk_ended: ended.length,
    peak_waiting: Math.min(received, 1 + Math.floor(received / 40)),
  };
  for (let i = 0; i < 5; i++) {
    row[`band_answered_${i + 1}`] = count(answered, (c) => bandOf(c.wait) === i);
    row[`band_abandoned_${i + 1}`] = count(abandoned, (c) => bandOf(c.wait) === i);
  }
  return row;
}

export function queuesReport(R, q, s, settings) {
  const calls = scopedCalls(R, q, s);
  const byAgent = q.rows_by === 'queue_agent';
  const rows = group(
    calls.filter((c) => !byAgent || s.agents.has(c.agent_number)),
    (c) => groupMembers(q.rows_by, c, c.entered_at),
  ).map((g) => ({
    ...g.members,
    ...queueMetrics(g.items, settings),
  }));
  return { rows, totals: queueMetrics(calls, settings) };
}

export function callsReport(R, q, s) {
  const calls = scopedCalls(R, q, s);
  const hidden = (c) => Boolean(c.agent_number) && !s.agents.has(c.agent_number);
  const rows = calls.map((c) => ({
    call_id: c.call_id,
    entered_at: c.entered_at,
    queue: c.queue,
    queue_number: c.queue_number,
    caller: c.caller,
    result: c.result,
    agent: hidden(c) ? null : c.agent,
    agent_number: hidden(c) ? null : c.agent_number,
    agent_hidden: hidden(c),
    position: c.position,
    wait: c.wait,
    ring: c.ring,
    talk: c.talk,
  }));
  const answered = calls.filter((c) => c.result === 'answered');
  return {
    rows,
    totals: {
      calls: calls.length,
      wait: round0(avg(sum(calls, (c) => c.wait), calls.length)),
      talk: sum(answered, (c) => c.talk),
    },
  };
}

// Agents and pauses.

function scopedPauses(R, q, s) {
  return R.pauses.filter(
    (p) => s.agents.has(p.agent_number) && inDates(p.start, q) && only(q.agents, p.agent_number) && only(q.reasons, p.reason),
  );
}

function pauseList(pauses) {
  return pauses.map((p) => ({
    agent_number: p.agent_number,
    agent_name: p.agent_name,
    reason: p.reason,
    day: p.day,
    start: p.start,
    end: p.end,
    duration_sec: p.duration_sec,
  }));
}

function agentMetrics(R, agentNumbers, q, queueFilter, days) {
  const inRange = (ts) => inDates(ts, q);
  const dayOk = (day) => !days || days.has(day);
  const logins = R.logins.filter((l) => agentNumbers.has(l.agent_number) && inRange(l.start) && dayOk(l.day));
  const offers = R.offers.filter(
    (o) =>
      agentNumbers.has(o.agent_number) &&
      inRange(o.call.entered_at) &&
      dayOk(o.call.day) &&
      only(queueFilter, o.call.queue_number),
  );
  const answered = offers.filter((o) => o.outcome === 'answered').map((o) => o.call);
  const ended = answered.filter((c) => c.talk_ended);
  const directs = R.directCalls.filter((d) => agentNumbers.has(d.agent_number) && inRange(d.at) && dayOk(d.day));
  const pauses = R.pauses.filter((p) => agentNumbers.has(p.agent_number) && inRange(p.start) && dayOk(p.day));
  const logged = sum(logins, (l) => l.end_sec - l.start_sec);
  const talkTotal = sum(ended, (c) => c.talk);
  const directTalk = sum(directs, (d) => d.talk);
  const ringTotal = sum(offers, (o) => o.ring);
  const pauseSec = sum(pauses, (p) => p.duration_sec);
  const idle = Math.max(0, logged - pauseSec - talkTotal - directTalk - ringTotal);
  const firstLogin = logins.map((l) => l.start).sort()[0] ?? null;
  const stillLogged = logins.some((l) => l.end === null);
  const lastLogout = stillLogged ? null : (logins.map((l) => l.end).sort().pop() ?? null);
  const ringAnswerSum = sum(
    offers.filter((o) => o.outcome === 'answered'),
    (o) => o.ring,
  );
  return {
    first_login: firstLogin,
    last_logout: lastLogout,
    still_logged: stillLogged,
    logged,
    offered: offers.length,
    answered: answered.length,
    no_answer: count(offers, (o) => o.outcome === 'no_answer'),
    canceled: count(offers, (o) => o.outcome === 'canceled'),
    answer_rate: round1(pct(answered.length, offers.length)),
    transferred: count(answered, (c) => c.transferred),
    direct_in: count(directs, (d) => d.kind === 'in'),
    direct_out: count(directs, (d) => d.kind === 'out'),
    direct_internal: count(directs, (d) => d.kind === 'internal'),
    tma: round0(avg(talkTotal, ended.length)),
    talk_ended: ended.length,
    talk_max: answered.length ? max(answered, (c) => c.talk) : null,
    ring_avg: round0(avg(ringAnswerSum, answered.length)),
    ring_answer_sum: ringAnswerSum,
    ring_max: answered.length ? max(offers.filter((o) => o.outcome === 'answered'), (o) => o.ring) : null,
    talk_total: talkTotal,
    direct_talk: directTalk,
    ring_total: ringTotal,
    idle,
    pauses: pauses.length,
    pause_sec: pauseSec,
    pause_avg: round0(avg(pauseSec, pauses.length)),
    talk_pct: round1(pct(talkTotal, logged)),
    direct_pct: round1(pct(directTalk, logged)),
    pause_pct: round1(pct(pauseSec, logged)),
    idle_pct: round1(pct(idle, logged)),
    occupancy: round1(pct(talkTotal, logged - pauseSec)),
    _pauses: pauses,
  };
}

export function agentsReport(R, q, s) {
  const numbers = REPORT_AGENTS.filter((a) => s.agents.has(a.agent_number) && only(q.agents, a.agent_number)).filter(
    (a) => !q.queues?.length || a.queues.some((x) => q.queues.includes(x)),
  );
  const rows = [];
  const strip = (m) => {
    const { _pauses, ...rest } = m;
    return rest;
  };
  const dates = daysBetween(q.start, q.end).filter((d) => !q.weekdays?.length || q.weekdays.includes(weekdayOf(d)));
  const periods = (key) => {
    const map = new Map();
    for (const d of dates) {
      const k = key === 'day' ? d : key === 'week' ? weekOf(d) : `${d.slice(0, 7)}-01`;
      if (!map.has(k)) map.set(k, new Set());
      map.get(k).add(d);
    }
    return map;
  };
  if (q.rows_by === 'agent' || q.rows_by === 'agent_queue' || q.rows_by === 'agent_day') {
    for (const a of numbers) {
      const set = new Set([a.agent_number]);
      if (q.rows_by === 'agent') {
        const m = agentMetrics(R, set, q, q.queues, null);
        if (m.logged || m.offered) rows.push({ agent: a.name, agent_number: a.agent_number, ...strip(m) });
      } else if (q.rows_by === 'agent_queue') {
        for (const queue of a.queues.filter((x) => only(q.queues, x))) {
          const m = agentMetrics(R, set, q, [queue], null);
          rows.push({ agent: a.name, agent_number: a.agent_number, queue: queueName(queue), queue_number: queue, ...strip(m) });
        }
      } else {
        for (const d of dates) {
          const m = agentMetrics(R, set, q, q.queues, new Set([d]));
          if (m.logged) rows.push({ agent: a.name, agent_number: a.agent_number, day: d, ...strip(m) });
        }
      }
    }
  } else {
    const set = new Set(numbers.map((a) => a.agent_number));
    for (const [k, days] of periods(q.rows_by)) {
      const m = agentMetrics(R, set, q, q.queues, days);
      if (m.logged || m.offered) rows.push({ [q.rows_by]: k, ...strip(m) });
    }
  }
  const all = agentMetrics(R, new Set(numbers.map((a) => a.agent_number)), q, q.queues, null);
  return { rows, totals: strip(all), pauses: pauseList(all._pauses) };
}

export function pausesReport(R, q, s) {
  const pauses = scopedPauses(R, q, s);
  const loggedOf = (list) => {
    const agents = new Set(list.map((p) => p.agent_number));
    const days = new Set(list.map((p) => p.day));
    return sum(
      R.logins.filter((l) => agents.has(l.agent_number) && days.has(l.day)),
      (l) => l.end_sec - l.start_sec,
    );
  };
  const metrics = (list) => {
    const total = sum(list, (p) => p.duration_sec);
    const logged = loggedOf(list);
    return {
      count: list.length,
      total,
      avg: round0(avg(total, list.length)),
      max: list.length ? max(list, (p) => p.duration_sec) : null,
      pct: round1(pct(total, logged)),
      logged_sec: logged,
    };
  };
  let rows;
  if (q.rows_by === 'pause') {
    rows = pauses.map((p) => ({
      day: p.day,
      agent: p.agent_name,
      agent_number: p.agent_number,
      reason: p.reason,
      start: p.start,
      end: p.end,
      duration: p.duration_sec,
    }));
  } else {
    rows = group(pauses, (p) => groupMembers(q.rows_by, { ...p, agent: p.agent_name }, p.start)).map((g) => ({
      ...g.members,
      ...metrics(g.items),
    }));
  }
  const all = metrics(pauses);
  return { rows, totals: { ...all, duration: all.total }, pauses: pauseList(pauses) };
}

export function adherenceReport(R, q, s) {
  const items = R.adherence.filter(
    (a) => s.agents.has(a.agent_number) && inDates(`${a.day}T${a.login_planned.slice(11)}`, q) && only(q.agents, a.agent_number),
  );
  const metrics = (list) => {
    const scheduled = sum(list, (a) => a.scheduled);
    const adherent = sum(list, (a) => a.adherent);
    const late = list.filter((a) => a.late_login);
    const logged = sum(list, (a) => a.logged);
    const paused = sum(list, (a) => a.pause_actual);
    return {
      days: list.length,
      scheduled,
      adherent,
      adherence_pct: round1(pct(adherent, scheduled)),
      late_logins: late.length,
      early_logouts: count(list, (a) => a.early_logout),
      login_late_avg: round0(avg(sum(late, (a) => a.login_late), late.length)),
      logged,
      net_worked: logged - paused,
      pause_planned: sum(list, (a) => a.pause_planned),
      pause_actual: paused,
      breaks_planned: sum(list, (a) => a.breaks_planned),
      breaks_taken: sum(list, (a) => a.breaks_taken),
      breaks_missed: sum(list, (a) => a.breaks_planned - a.breaks_taken),
      overrun: sum(list, (a) => a.overrun),
      unplanned: sum(list, (a) => a.unplanned),
    };
  };
  const rows = group(items, (a) => groupMembers(q.rows_by, a, `${a.day}T00:00:00`)).map((g) => {
    const row = { ...g.members, ...metrics(g.items) };
    if (q.rows_by === 'agent_day') {
      const a = g.items[0];
      for (const k of ['schedule', 'login_planned', 'login_actual', 'login_late', 'login_early', 'logout_planned', 'logout_actual', 'logout_early', 'logout_late']) {
        row[k] = a[k];
      }
    }
    return row;
  });
  return { rows, totals: metrics(items) };
}

export function blockedReport(R, q, s) {
  const rows = R.blocked
    .filter((b) => s.agents.has(b.agent_number) && inDates(b.at, q) && only(q.agents, b.agent_number))
    .map(({ day, ...b }) => ({ ...b }));
  return { rows, totals: { calls: rows.length } };
}

// The stand-in's Tandu, chats, bots and surveys reports, and the option lists the report editor reads.
import { CALL_QUEUES, REPORT_AGENTS, RING_GROUPS, SURVEYS } from './reportsSeed.mjs';
import { avg, count, group, groupMembers, inDates, max, only, pct, round0, round1, sum } from './reportGroups.mjs';

// Tandu, chats, bots.

export function tanduReport(R, q, s) {
  const list = R.tandu.filter(
    (t) =>
      s.queues.has(t.queue_number) &&
      inDates(t.started_at, q) &&
      only(q.queues, t.queue_number) &&
      only(q.agents, t.agent_number) &&
      only(q.ring_groups, t.ring_group_number) &&
      only(q.extensions, t.extension) &&
      only(q.directions, t.direction),
  );
  const metrics = (items) => {
    const valid = items.filter((t) => t.classification === 'valid');
    const moods = items.filter((t) => t.mood);
    const satisfied = count(items, (t) => t.mood === 'satisfied');
    const dissatisfied = count(items, (t) => t.mood === 'dissatisfied');
    const checklistItems = sum(items, (t) => t.checklist_items);
    const failed = sum(items, (t) => t.checklist_failed);
    const npsList = items.filter((t) => t.survey_nps_score != null);
    const promoters = count(npsList, (t) => t.survey_nps_score >= 9);
    const detractors = count(npsList, (t) => t.survey_nps_score <= 6);
    const csat = items.filter((t) => t.survey_csat_score != null);
    return {
      checklist_failed: failed,
      alerts: sum(items, (t) => t.alerts),
      analyzed: items.length,
      valid: valid.length,
      transferred: count(items, (t) => t.transferred),
      avg_score: round1(avg(sum(valid, (t) => t.score), valid.length)),
      satisfied,
      neutral: count(items, (t) => t.mood === 'neutral'),
      dissatisfied,
      satisfied_pct: round1(pct(satisfied, moods.length)),
      dissatisfied_pct: round1(pct(dissatisfied, moods.length)),
      checklist_items: checklistItems,
      checklist_ok_pct: round1(pct(checklistItems - failed, checklistItems)),
      calls_failed: count(items, (t) => t.checklist_failed > 0),
      talk_avg: round0(avg(sum(items, (t) => t.talk), items.length)),
      talk_total: sum(items, (t) => t.talk),
      agent_hangups: count(items, (t) => t.hangup_side === 'agent'),
      agent_hangup_pct: round1(pct(count(items, (t) => t.hangup_side === 'agent'), items.length)),
      survey_answered: npsList.length,
      survey_nps: npsList.length ? round1(((promoters - detractors) / npsList.length) * 100) : null,
      survey_nps_answers: npsList.length,
      survey_nps_avg: round1(avg(sum(npsList, (t) => t.survey_nps_score), npsList.length)),
      survey_csat_answers: csat.length,
      survey_csat_avg: round1(avg(sum(csat, (t) => t.survey_csat_score), csat.length)),
      survey_csat_satisfied_pct: round1(pct(count(csat, (t) => t.survey_csat_score >= 4), csat.length)),
    };
  };
  if (q.rows_by === 'calls') {
    const rows = list.map(({ checklist_items, transferred, agent_number, extension, ...t }) => ({ ...t }));
    return { rows, totals: metrics(list) };
  }
  const rows = group(list, (t) => groupMembers(q.rows_by, t, t.started_at)).map((g) => ({ ...g.members, ...metrics(g.items) }));
  return { rows, totals: metrics(list) };
}

export function chatsReport(R, q, s) {
  const list = R.chats.filter(
    (c) =>
      s.chatIds.has(c.queue_id) &&
      inDates(c.queued_at, q) &&
      only(q.chat_queues, c.queue_id) &&
      only(q.agents, c.agent_number) &&
      only(q.channels, c.channel),
  );
  const metrics = (items) => {
    const answered = items.filter((c) => c.agent);
    const unanswered = items.filter((c) => ['exit_timeout', 'exit_empty', 'abandoned'].includes(c.outcome));
    const replied = answered.filter((c) => c.first_reply != null);
    const ended = answered.filter((c) => c.talk != null);
    const viaBot = items.filter((c) => c.via_bot);
    const msgsCustomer = sum(items, (c) => c.msgs_customer);
    const msgsAgent = sum(items, (c) => c.msgs_agent);
    return {
      received: items.length,
      answered: answered.length,
      unanswered: unanswered.length,
      exit_timeout: count(items, (c) => c.outcome === 'exit_timeout'),
      exit_empty: count(items, (c) => c.outcome === 'exit_empty'),
      sent_to_inbox: count(items, (c) => c.outcome === 'inbox'),
      abandoned: count(items, (c) => c.outcome === 'abandoned'),
      still_open: count(items, (c) => c.outcome === 'open' || (c.agent && c.talk == null)),
      answer_rate: round1(pct(answered.length, answered.length + unanswered.length)),
      transferred: count(items, (c) => c.transfers > 0),
      tme: round0(avg(sum(answered, (c) => c.wait), answered.length)),
      wait_max: answered.length ? max(answered, (c) => c.wait) : null,
      wait_unanswered_avg: round0(avg(sum(unanswered, (c) => c.wait), unanswered.length)),
      first_reply_avg: round0(avg(sum(replied, (c) => c.first_reply), replied.length)),
      first_reply_max: replied.length ? max(replied, (c) => c.first_reply) : null,
      first_reply_after_answer_avg: round0(avg(sum(replied, (c) => c.first_reply_after_answer), replied.length)),
      in_sla: count(answered, (c) => c.in_sla),
      sl: round1(pct(count(answered, (c) => c.in_sla), answered.length)),
      no_reply: count(answered, (c) => c.msgs_agent === 0),
      tma: round0(avg(sum(ended, (c) => c.talk), ended.length)),
      talk_max: ended.length ? max(ended, (c) => c.talk) : null,
      talk_total: sum(ended, (c) => c.talk),
      msgs_customer: msgsCustomer,
      msgs_agent: msgsAgent,
      msgs_bot: sum(items, (c) => c.msgs_bot),
      msgs_per_chat: round0(avg(msgsCustomer + msgsAgent, items.length)),
      closed_by_agent: count(items, (c) => c.closed_by === 'agent'),
      closed_by_customer: count(items, (c) => c.closed_by === 'customer'),
      closed_inactivity: count(items, (c) => c.close_reason === 'inactivity'),
      closed_by_system: count(items, (c) => c.closed_by === 'system' || c.closed_by === 'timeout'),
      offers: sum(items, (c) => c.offers),
      offers_accepted: sum(items, (c) => c.offers - c.offers_declined - c.offers_timeout),
      offers_declined: sum(items, (c) => c.offers_declined),
      offers_timeout: sum(items, (c) => c.offers_timeout),
      picked: count(items, (c) => c.picked),
      auto_assigned: count(items, (c) => c.auto_assigned),
      transfers_made: sum(items, (c) => c.transfers),
      transfers_received: 0,
      via_bot: viaBot.length,
      bot_avg: round0(avg(sum(viaBot, (c) => c.bot_time), viaBot.length)),
    };
  };
  if (q.rows_by === 'sessions') {
    const rows = list.map((c) => ({
      session_id: c.session_id,
      queued_at: c.queued_at,
      channel: c.channel,
      customer: c.customer,
      queue: c.queue,
      queue_id: c.queue_id,
      agent: c.agent,
      agent_number: c.agent_number,
      outcome: c.outcome,
      wait: c.wait,
      first_reply: c.first_reply,
      talk: c.talk,
      bot_time: c.bot_time,
      msgs: c.msgs,
      transfers: c.transfers,
      closed_by: c.closed_by,
      close_reason: c.close_reason,
      tags: c.tags.join(', '),
    }));
    const m = metrics(list);
    return { rows, totals: { talk_total: m.talk_total, transferred: m.transferred, sessions: list.length } };
  }
  let groups;
  if (q.rows_by === 'tag') {
    const tagged = list.flatMap((c) => c.tags.map((tag) => ({ ...c, tag })));
    groups = group(tagged, (c) => ({ tag: c.tag }));
  } else {
    groups = group(list, (c) => groupMembers(q.rows_by, c, c.queued_at));
  }
  return { rows: groups.map((g) => ({ ...g.members, ...metrics(g.items) })), totals: metrics(list) };
}

export function botsReport(R, q, s) {
  const list = R.bots.filter(
    (b) => s.botIds.has(b.flow_id) && inDates(b.started_at, q) && only(q.bots, b.flow_id) && only(q.channels, b.channel),
  );
  const metrics = (items) => {
    const left = items.filter((b) => b.outcome !== 'in_bot');
    const ai = items.filter((b) => b.ai_turns > 0);
    const turns = sum(items, (b) => b.ai_turns);
    const resolved = count(items, (b) => b.outcome === 'resolved');
    const unanswered = count(items, (b) => b.outcome === 'unanswered');
    const transferred = count(items, (b) => b.outcome === 'transferred');
    return {
      received: items.length,
      in_bot: items.length - left.length,
      resolved,
      unanswered,
      transferred,
      transferred_queue: count(items, (b) => b.transfer_to === 'queue'),
      transferred_extension: count(items, (b) => b.transfer_to === 'extension'),
      transferred_hubspot: count(items, (b) => b.transfer_to === 'hubspot'),
      answered_after: count(items, (b) => b.transfer_to && b.agent),
      gave_up: count(items, (b) => b.outcome === 'gave_up'),
      errors: count(items, (b) => b.outcome === 'error'),
      closed_other: count(items, (b) => b.outcome === 'closed_other'),
      resolved_rate: round1(pct(resolved, left.length)),
      unanswered_rate: round1(pct(unanswered, left.length)),
      transfer_rate: round1(pct(transferred, left.length)),
      bot_time_avg: round0(avg(sum(left, (b) => b.bot_time), left.length)),
      bot_time_max: left.length ? max(left, (b) => b.bot_time) : null,
      bot_time_total: sum(left, (b) => b.bot_time),
      msgs_customer: sum(items, (b) => b.msgs_customer),
      msgs_bot: sum(items, (b) => b.msgs_bot),
      msgs_per_session: round0(avg(sum(items, (b) => b.msgs), items.length)),
      msgs_total: sum(items, (b) => b.msgs),
      ai_sessions: ai.length,
      ai_turns: turns,
      ai_turns_avg: round0(avg(turns, ai.length)),
      ai_not_found_sessions: count(items, (b) => b.ai_misses > 0),
      ai_not_found: sum(items, (b) => b.ai_misses),
      ai_handoff_request: count(items, (b) => b.ai_exit === 'handoff_request'),
      ai_handoff_not_found: count(items, (b) => b.ai_exit === 'handoff_not_found'),
      ai_handoff_limit: count(items, (b) => b.ai_exit === 'handoff_limit'),
      ai_custom_exits: count(items, (b) => String(b.ai_exit ?? '').startsWith('exit:')),
      ai_unavailable: count(items, (b) => b.ai_exit === 'unavailable'),
      ai_voice_in: sum(items, (b) => b.ai_voice_in),
      ai_voice_out: sum(items, (b) => b.ai_voice_out),
    };
  };
  if (q.rows_by === 'sessions') {
    const rows = list.map((b) => ({
      session_id: b.session_id,
      started_at: b.started_at,
      bot: b.bot,
      flow_id: b.flow_id,
      channel: b.channel,
      customer: b.customer,
      outcome: b.outcome,
      bot_time: b.bot_time,
      msgs: b.msgs,
      ai_turns: b.ai_turns,
      ai_misses: b.ai_misses,
      ai_exit: b.ai_exit,
      queue: b.queue,
      agent: b.agent,
      agent_number: b.agent_number,
      closed_by: b.closed_by,
      close_reason: b.close_reason,
      end_reason: b.end_reason,
    }));
    const m = metrics(list);
    return { rows, totals: { bot_time_total: m.bot_time_total, msgs_total: m.msgs_total, ai_turns: m.ai_turns, ai_not_found: m.ai_not_found } };
  }
  const rows = group(list, (b) => groupMembers(q.rows_by, b, b.started_at)).map((g) => ({ ...g.members, ...metrics(g.items) }));
  return { rows, totals: metrics(list) };
}

// Surveys.

const SKIP_CODES = [
  'caller_hung_up',
  'transferred',
  'short_talk',
  'sampled_out',
  'repeat_window',
  'close_reason',
  'no_agent_message',
  'window_closed',
  'opted_out',
  'not_reached',
  'flow_unavailable',
  'feature_off',
  'whatsapp_not_sent',
  'other',
];

function answerMetrics(answers) {
  const nps = answers.filter((a) => a.kind === 'nps' && a.value != null);
  const promoters = count(nps, (a) => a.value >= 9);
  const passives = count(nps, (a) => a.value >= 7 && a.value <= 8);
  const detractors = count(nps, (a) => a.value <= 6);
  const csat = answers.filter((a) => a.kind === 'csat' && a.value != null);
  const yesNo = answers.filter((a) => a.kind === 'yes_no' && a.value != null);
  const answered = count(answers, (a) => a.answered);
  const m = {
    nps: nps.length ? round1(((promoters - detractors) / nps.length) * 100) : null,
    nps_answers: nps.length,
    nps_avg: round1(avg(sum(nps, (a) => a.value), nps.length)),
    promoters,
    passives,
    detractors,
    promoters_pct: round1(pct(promoters, nps.length)),
    passives_pct: round1(pct(passives, nps.length)),
    detractors_pct: round1(pct(detractors, nps.length)),
    csat_answers: csat.length,
    csat_avg: round1(avg(sum(csat, (a) => a.value), csat.length)),
    csat_satisfied: count(csat, (a) => a.value >= 4),
    csat_satisfied_pct: round1(pct(count(csat, (a) => a.value >= 4), csat.length)),
    yes_no_answers: yesNo.length,
    yes: count(yesNo, (a) => a.value === 1),
    no: count(yesNo, (a) => a.value === 0),
    yes_pct: round1(pct(count(yesNo, (a) => a.value === 1), yesNo.length)),
    questions_asked: answers.length,
    questions_answered: answered,
    questions_unanswered: answers.length - answered,
    answer_rate: round1(pct(answered, answers.length)),
    scale_answers: count(answers, (a) => a.kind === 'scale' && a.value != null),
    comments: count(answers, (a) => a.kind === 'text' && a.comment),
    voice_comments: count(answers, (a) => a.kind === 'voice' && a.comment),
    whatsapp_asked: count(answers, (a) => a.via === 'whatsapp' && a.kind !== 'text'),
    whatsapp_answered: count(answers, (a) => a.via === 'whatsapp' && a.kind !== 'text' && a.answered),
    alerts: count(answers, (a) => a.alert),
    alerts_open: count(answers, (a) => a.alert && !a.alert_acknowledged_at),
  };
  for (let n = 0; n <= 10; n++) m[`nps_score_${n}`] = count(nps, (a) => a.value === n);
  return m;
}

function runMetrics(runs) {
  const offered = runs.filter((r) => r.status !== 'skipped');
  const inProgress = count(runs, (r) => r.survey_status === 'in_progress');
  const completed = count(runs, (r) => r.survey_status === 'completed');
  const partial = count(runs, (r) => r.survey_status === 'partial');
  const rescued = count(runs, (r) => r.rescued);
  const m = {
    attendances: runs.length,
    offered: offered.length,
    completed,
    partial,
    no_answer: count(runs, (r) => r.survey_status === 'no_answer'),
    in_progress: inProgress,
    not_offered: runs.length - offered.length,
    offer_rate: round1(pct(offered.length - inProgress, runs.length - inProgress)),
    response_rate: round1(pct(completed + partial, offered.length)),
    completion_rate: round1(pct(completed, offered.length)),
    rescued,
    rescued_rate: round1(pct(rescued, offered.length)),
  };
  for (const code of SKIP_CODES) m[`not_offered_${code}`] = count(runs, (r) => r.survey_reason === code);
  return { ...m, ...answerMetrics(runs.flatMap((r) => r.answers)) };
}

function attendanceOf(run) {
  return {
    ended_at: run.ended_at,
    channel: run.channel,
    queue: run.queue,
    queue_number: run.queue_number,
    agent: run.agent,
    agent_number: run.agent_number,
    agent_transferred: run.agent_transferred,
    extension: run.extension,
    customer: run.customer,
    customer_number: run.customer_number,
    survey: run.survey,
    flow_id: run.flow_id,
  };
}

export function surveysReport(R, q, s) {
  const runs = R.surveyRuns.filter(
    (r) =>
      s.queues.has(r.queue_number) &&
      inDates(r.ended_at, q) &&
      only(q.queues, r.queue_number) &&
      only(q.agents, r.agent_number) &&
      only(q.channels, r.channel) &&
      only(q.surveys, r.flow_id),
  );
  const keepAnswer = (a) => only(q.questions, a.question_key);
  const answersOf = (list) => list.flatMap((r) => r.answers.filter(keepAnswer).map((a) => ({ run: r, ...a })));
  const kind = q.rows_by;
  if (kind === 'runs') {
    const rows = runs.map((r) => {
      const first = (k) => r.answers.find((a) => a.kind === k && a.value != null)?.value ?? null;
      const comment = r.answers.find((a) => a.kind === 'text' && a.comment)?.comment ?? null;
      return {
        run_id: r.run_id,
        ...attendanceOf(r),
        talk: r.talk,
        transferred: r.transferred,
        status: r.status,
        end_reason: r.end_reason,
        survey_status: r.survey_status,
        survey_reason: r.survey_reason,
        nps: first('nps'),
        csat: first('csat'),
        comment,
        questions_asked: r.answers.length,
        questions_answered: count(r.answers, (a) => a.answered),
        alerts: count(r.answers, (a) => a.alert),
        alerts_open: count(r.answers, (a) => a.alert && !a.alert_acknowledged_at),
      };
    });
    return { rows, totals: { questions_asked: sum(rows, (x) => x.questions_asked), questions_answered: sum(rows, (x) => x.questions_answered) } };
  }
  const answers = answersOf(runs);
  if (kind === 'answers') {
    const rows = answers.map(({ run, ...a }) => ({ ...attendanceOf(run), ...a }));
    return { rows, totals: { questions_answered: count(answers, (a) => a.answered) } };
  }
  if (kind === 'question' || kind === 'queue_question' || kind === 'agent_question' || kind === 'score') {
    const keyOf = (a) => {
      const qm = { question: a.question, question_key: a.question_key };
      if (kind === 'question') return qm;
      if (kind === 'queue_question') return { queue: a.run.queue, queue_number: a.run.queue_number, ...qm };
      if (kind === 'agent_question') {
        if (a.run.agent_transferred) return { agent: null, agent_number: null, agent_transferred: true, ...qm };
        return a.run.agent_number ? { agent: a.run.agent, agent_number: a.run.agent_number, ...qm } : null;
      }
      return a.value == null ? null : { ...qm, value_label: a.value_label, value: a.value };
    };
    const groups = group(answers, keyOf);
    if (kind === 'score') {
      const totalsByQuestion = new Map();
      for (const a of answers) if (a.value != null) totalsByQuestion.set(a.question_key, (totalsByQuestion.get(a.question_key) ?? 0) + 1);
      const rows = groups.map((g) => {
        const a = g.items[0];
        return {
          ...g.members,
          kind: a.kind,
          count: g.items.length,
          pct: round1(pct(g.items.length, totalsByQuestion.get(a.question_key) ?? 0)),
          class: a.class,
        };
      });
      return { rows, totals: null };
    }
    const rows = groups.map((g) => {
      const valued = g.items.filter((a) => a.value != null);
      return { ...g.members, ...answerMetrics(g.items), kind: g.items[0].kind, avg: round1(avg(sum(valued, (a) => a.value), valued.length)) };
    });
    return { rows, totals: answerMetrics(answers) };
  }
  const withAnswers = runs.map((r) => ({ ...r, answers: r.answers.filter(keepAnswer) }));
  const rows = group(withAnswers, (r) => groupMembers(kind, r, r.ended_at)).map((g) => ({ ...g.members, ...runMetrics(g.items) }));
  return { rows, totals: runMetrics(withAnswers) };
}

export function surveyRunDetail(R, runId) {
  const run = R.surveyRuns.find((r) => r.run_id === runId);
  if (!run) return null;
  return { ...attendanceOf(run), run_id: run.run_id, status: run.status, survey_status: run.survey_status, answers: run.answers.map((a) => ({ ...a })) };
}

export function surveyOptions() {
  return {
    questions: SURVEYS.flatMap((s) => s.questions.map((x) => ({ question_key: x.question_key, question: x.question, kind: x.kind }))),
    surveys: SURVEYS.map((s) => ({ flow_id: s.flow_id, name: s.name })),
  };
}

export function tanduOptions() {
  return {
    queues: CALL_QUEUES.map((x) => ({ number: x.queue_number, name: x.queue_name })),
    ring_groups: RING_GROUPS.map((x) => ({ ...x })),
    extensions: REPORT_AGENTS.map((a) => ({ number: a.extension, name: a.name })),
    agents: REPORT_AGENTS.map((a) => ({ number: a.agent_number, name: a.name })),
  };
}

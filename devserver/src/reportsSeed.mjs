// The records the stand-in's reports are computed from: thirty days of a twenty-agent team, counted back
// from the day the server starts so that relative periods ("last 7 days") always hold data. A fixed random
// seed keeps every run of the tests on the same numbers.

import { SUPERVISOR_BOTS, SUPERVISOR_CHAT_QUEUES, SUPERVISOR_PAUSE_REASONS, SUPERVISOR_QUEUES } from './supervisorScope.mjs';
import { USERS } from './seed.mjs';

// The team is the demo supervisor's scope (the supervisor side of the stand-in hands it out) plus queues,
// chat queues and agents of other teams, whose records exist but never reach this supervisor's reports.
export const CALL_QUEUES = [
  ...SUPERVISOR_QUEUES.map((q) => ({ ...q })),
  { queue_number: '8004', queue_name: 'Cobrança' },
  { queue_number: '8005', queue_name: 'Atendimento Geral' },
];
export const HIDDEN_QUEUE = CALL_QUEUES[4];

export const CHAT_QUEUES = [...SUPERVISOR_CHAT_QUEUES.map((q) => ({ ...q })), { queue_id: 9, queue_name: 'SMS Financeiro' }];
export const BOTS = SUPERVISOR_BOTS.map((b) => ({ ...b }));
export const PAUSE_REASONS = [...SUPERVISOR_PAUSE_REASONS.map((r) => r.name), 'Banheiro', 'Feedback'];
export const RING_GROUPS = [
  { number: '600', name: 'Recepção' },
  { number: '601', name: 'Diretoria' },
];

// Who serves which queue, as the agents' desk (and so the supervisor's scope) has it for the demo's own agents.
const SCOPE_QUEUES = { 2001: ['8001', '8002'], 2003: ['8001'], 2004: ['8003'], 2005: ['8001'], 2006: ['8002'] };
const SCOPE_CHAT_QUEUES = { 2001: [7], 2003: [7, 8] };

const OTHER_NAMES = [
  'Bruno Araújo',
  'Camila Ribeiro',
  'Diego Martins',
  'Eduarda Gonçalves',
  'Fábio Nogueira',
  'Gabriela Lopes',
  'Heitor Barbosa',
  'Isabela Cardoso',
  'João Mendonça',
  'Karina Teixeira',
  'Lucas Fernandes',
  'Mariana Conceição',
  'Nicolas Azevedo',
  'Otávio Prado',
  'Patrícia Moreira',
];

export const REPORT_AGENTS = [
  ...USERS.filter((u) => u.agentNumber && u.role === 'agent').map((u) => ({
    agent_number: u.agentNumber,
    name: u.name,
    extension: u.sip?.extension ?? '',
    queues: [...(SCOPE_QUEUES[u.agentNumber] ?? ['8005'])],
    chat_queues: [...(SCOPE_CHAT_QUEUES[u.agentNumber] ?? [])],
  })),
  ...OTHER_NAMES.map((name, i) => ({
    agent_number: String(3001 + i),
    name,
    extension: String(1101 + i),
    queues: i % 3 === 0 ? ['8004', '8001'] : i % 3 === 1 ? ['8005', '8002'] : ['8004', '8003'],
    chat_queues: i % 2 ? [9] : [8],
  })),
];
export const HIDDEN_AGENT = { agent_number: '3999', name: 'Vânia Outra Equipe', extension: '1199', queues: ['8005'], chat_queues: [] };

export const SURVEYS = [
  {
    flow_id: 21,
    name: 'Pesquisa pós-ligação',
    channel: 'voice',
    questions: [
      { question_key: 'q_nps', question: 'Recomendaria a empresa?', kind: 'nps', alert_at: 6 },
      { question_key: 'q_csat', question: 'Satisfação com o atendimento', kind: 'csat', alert_at: 2 },
      { question_key: 'q_resolved', question: 'Seu problema foi resolvido?', kind: 'yes_no', alert_at: 0 },
      { question_key: 'q_voice', question: 'Deixe um comentário por voz', kind: 'voice' },
    ],
  },
  {
    flow_id: 22,
    name: 'Pesquisa do WhatsApp',
    channel: 'whatsapp',
    questions: [
      { question_key: 'w_nps', question: 'De 0 a 10, quanto nos recomendaria a um amigo?', kind: 'nps', alert_at: 6 },
      { question_key: 'w_scale', question: 'Nota para a agilidade (1 a 7)', kind: 'scale', alert_at: 2 },
      { question_key: 'w_text', question: 'Quer deixar um comentário?', kind: 'text' },
    ],
  },
];

const CUSTOMERS = [
  'Márcia Helena',
  'José Antônio',
  'Luíza Brandão',
  'Cláudio Simões',
  'Érica Damasceno',
  'Ângela Fontes',
  'Raimundo Nonato',
  'Tânia Caldas',
  '=SOMA(1;2)',
  'Conceição Araújo',
];
const TAGS = ['Orçamento', 'Reclamação', 'Segunda via', 'Troca'];
const COMMENTS = [
  'Atendimento excelente, resolveram na hora.',
  'Demorou muito para atender.',
  'A atendente foi muito atenciosa; obrigado!',
  'Não resolveram meu problema de cobrança.',
  '+ ou - o que eu esperava',
];

/** A small deterministic generator (mulberry32). */
export function rng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
  };
}

const pad = (n) => String(n).padStart(2, '0');
export const isoDate = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
export const stamp = (d) => `${isoDate(d)}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
const at = (day, seconds) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, 0, seconds);

/** Builds every record kind the reports read, for the thirty days ending on `now`'s date. */
export function seedReportRecords(now = new Date()) {
  const r = rng(20240601);
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const nowSec = Math.floor((now - today) / 1000);
  const agents = [...REPORT_AGENTS, HIDDEN_AGENT];
  const data = {
    calls: [],
    offers: [],
    directCalls: [],
    logins: [],
    pauses: [],
    tandu: [],
    chats: [],
    bots: [],
    surveyRuns: [],
    surveyAnswers: [],
    adherence: [],
    blocked: [],
    transcripts: new Map(),
  };
  let callId = 1;
  let sessionId = 5000;
  let runId = 800;
  let answerId = 1;

  for (let back = 29; back >= 0; back--) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - back);
    const isToday = back === 0;
    const dayText = isoDate(day);
    const weekend = day.getDay() === 0 || day.getDay() === 6;
    const limit = isToday ? Math.max(nowSec, 9 * 3600) : 86400;

    // Logins, pauses and adherence per agent.
    for (const agent of agents) {
      if (weekend && r.chance(0.7)) continue;
      const shiftStart = (agent.agent_number.endsWith('1') ? 7 : 8) * 3600;
      const loginAt = shiftStart + r.int(-600, 900);
      const logoutAt = shiftStart + 9 * 3600 + r.int(-1200, 900);
      if (loginAt >= limit) continue;
      const stillLogged = isToday && logoutAt >= limit;
      data.logins.push({
        agent_number: agent.agent_number,
        start: stamp(at(day, loginAt)),
        end: stillLogged ? null : stamp(at(day, logoutAt)),
        start_sec: loginAt,
        end_sec: stillLogged ? limit : logoutAt,
        day: dayText,
        queues: agent.queues,
      });
      let pausedPlanned = 0;
      let pausedTotal = 0;
      const pauseCount = r.int(2, 4);
      for (let p = 0; p < pauseCount; p++) {
        const start = loginAt + 3600 + p * 7200 + r.int(0, 1200);
        if (start >= limit) break;
        const reason = p === 1 ? 'Almoço' : r.pick(PAUSE_REASONS);
        const length = reason === 'Almoço' ? r.int(3000, 3900) : r.int(300, 1100);
        const running = isToday && start + length >= limit;
        const end = running ? limit : start + length;
        pausedTotal += end - start;
        if (reason === 'Almoço' || reason === 'Café') pausedPlanned += end - start;
        data.pauses.push({
          agent_number: agent.agent_number,
          agent_name: agent.name,
          reason,
          day: dayText,
          start: stamp(at(day, start)),
          end: running ? null : stamp(at(day, end)),
          start_sec: start,
          duration_sec: end - start,
        });
      }
      if (agent !== HIDDEN_AGENT) {
        const scheduled = 8 * 3600;
        const late = Math.max(0, loginAt - shiftStart);
        const early = Math.max(0, shiftStart - loginAt);
        const plannedEnd = shiftStart + 9 * 3600;
        const logoutEarly = stillLogged ? 0 : Math.max(0, plannedEnd - logoutAt);
        const logoutLate = stillLogged ? 0 : Math.max(0, logoutAt - plannedEnd);
        const adherent = Math.max(0, scheduled - late - logoutEarly - r.int(0, 1800));
        const breaksPlanned = 2;
        const breaksTaken = r.chance(0.85) ? 2 : 1;
        data.adherence.push({
          agent_number: agent.agent_number,
          agent: agent.name,
          day: dayText,
          schedule: agent.agent_number.endsWith('1') ? 'Turno 07h–16h' : 'Turno 08h–17h',
          login_planned: stamp(at(day, shiftStart)),
          login_actual: stamp(at(day, loginAt)),
          login_late: late,
          login_early: early,
          logout_planned: stamp(at(day, plannedEnd)),
          logout_actual: stillLogged ? null : stamp(at(day, logoutAt)),
          logout_early: logoutEarly,
          logout_late: logoutLate,
          scheduled,
          adherent,
          late_login: late > 300,
          early_logout: logoutEarly > 300,
          logged: (stillLogged ? limit : logoutAt) - loginAt,
          pause_planned: 4200,
          pause_actual: pausedTotal,
          breaks_planned: breaksPlanned,
          breaks_taken: breaksTaken,
          overrun: Math.max(0, pausedPlanned - 4200 - 120),
          unplanned: Math.max(0, pausedTotal - pausedPlanned - 300),
        });
      }
    }

    // Queue calls.
    const callsToday = weekend ? 30 : 80;
    for (let c = 0; c < callsToday; c++) {
      const queue = c % 17 === 0 ? HIDDEN_QUEUE : CALL_QUEUES[c % 5];
      const enteredSec = 7 * 3600 + r.int(0, 12 * 3600);
      if (enteredSec >= limit) continue;
      const served = agents.filter((a) => a.queues.includes(queue.queue_number));
      const roll = r.next();
      // Most callers wait a little, a few wait long.
      const wait = Math.round(3 + 197 * r.next() ** 3);
      let result = 'answered';
      if (roll > 0.8) result = 'abandoned';
      else if (roll > 0.76) result = 'timeout';
      else if (roll > 0.74) result = 'key';
      else if (roll > 0.72) result = 'empty';
      const stillWaiting = isToday && enteredSec + wait >= limit;
      if (stillWaiting) result = 'waiting';
      const agent = result === 'answered' ? r.pick(served) : null;
      const ring = result === 'answered' ? r.int(2, 20) : 0;
      const talk = result === 'answered' ? r.int(40, 900) : 0;
      const talkEnded = result === 'answered' && !(isToday && enteredSec + wait + talk >= limit);
      const call = {
        call_id: callId++,
        entered_at: stamp(at(day, enteredSec)),
        day: dayText,
        queue: queue.queue_name,
        queue_number: queue.queue_number,
        caller: `+55 11 9${r.int(1000, 9999)}-${r.int(1000, 9999)}`,
        result,
        agent: agent ? agent.name : null,
        agent_number: agent ? agent.agent_number : null,
        agent_hidden: agent === HIDDEN_AGENT,
        position: r.int(1, 6),
        wait,
        ring: result === 'answered' ? ring : null,
        talk: result === 'answered' ? talk : null,
        talk_ended: talkEnded,
        transferred: result === 'answered' && r.chance(0.08),
      };
      data.calls.push(call);
      // Who the call rang on: one unanswered ring first now and then, then the agent who took it.
      if (agent) {
        if (r.chance(0.15)) {
          const other = r.pick(served);
          data.offers.push({ agent_number: other.agent_number, call, outcome: 'no_answer', ring: 15, at_sec: enteredSec });
        }
        data.offers.push({ agent_number: agent.agent_number, call, outcome: 'answered', ring, at_sec: enteredSec });
      } else if (result === 'abandoned' && served.length && r.chance(0.3)) {
        data.offers.push({ agent_number: r.pick(served).agent_number, call, outcome: 'canceled', ring: 8, at_sec: enteredSec });
      }

      // Tandu analysis of most answered calls.
      if (agent && talkEnded && r.chance(0.6)) {
        const valid = r.chance(0.85);
        const mood = valid ? r.pick(['satisfied', 'satisfied', 'neutral', 'dissatisfied']) : null;
        const items = valid ? 8 : 0;
        const failed = valid ? r.int(0, 3) : 0;
        const nps = r.chance(0.3) ? r.int(0, 10) : null;
        data.tandu.push({
          call_id: call.call_id,
          started_at: call.entered_at,
          direction: r.chance(0.85) ? 'inbound' : 'outbound',
          queue: queue.queue_name,
          queue_number: queue.queue_number,
          ring_group: c % 9 === 0 ? RING_GROUPS[0].name : null,
          ring_group_number: c % 9 === 0 ? RING_GROUPS[0].number : null,
          subject: agent.name,
          subject_number: agent.agent_number,
          subject_type: 'agent',
          agent_number: agent.agent_number,
          extension: agent.extension,
          remote_number: call.caller,
          talk,
          score: valid ? Math.round(r.next() * 50) / 10 : null,
          mood,
          classification: valid ? 'valid' : r.pick(['inconsistent', 'electronic_service', 'invalid']),
          checklist_items: items,
          checklist_failed: failed,
          alerts: r.chance(0.2) ? r.int(1, 2) : 0,
          hangup_side: r.chance(0.7) ? 'customer' : 'agent',
          summary: `Cliente ligou sobre ${r.pick(['fatura', 'entrega', 'troca de plano', 'suporte técnico'])}; atendimento concluído.`,
          transferred: call.transferred,
          survey_nps_score: nps,
          survey_csat_score: nps == null ? null : r.int(1, 5),
          survey_comment: nps == null ? null : r.pick(COMMENTS),
        });
      }
    }

    // Direct calls of the agents.
    for (const agent of REPORT_AGENTS) {
      const count = weekend ? 0 : r.int(0, 3);
      for (let k = 0; k < count; k++) {
        const startSec = 9 * 3600 + r.int(0, 7 * 3600);
        if (startSec >= limit) continue;
        data.directCalls.push({
          agent_number: agent.agent_number,
          day: dayText,
          at: stamp(at(day, startSec)),
          kind: r.pick(['in', 'out', 'internal']),
          talk: r.int(20, 400),
        });
      }
    }

    // Chat sessions and bot conversations.
    const chats = weekend ? 8 : 24;
    for (let c = 0; c < chats; c++) {
      const queue = CHAT_QUEUES[c % 3];
      const queuedSec = 8 * 3600 + r.int(0, 10 * 3600);
      if (queuedSec >= limit) continue;
      const served = REPORT_AGENTS.filter((a) => a.chat_queues.includes(queue.queue_id));
      const roll = r.next();
      let outcome = 'answered';
      if (roll > 0.9) outcome = 'abandoned';
      else if (roll > 0.86) outcome = 'exit_timeout';
      else if (roll > 0.83) outcome = 'exit_empty';
      else if (roll > 0.81) outcome = 'inbox';
      const open = isToday && queuedSec + 1800 >= limit;
      if (open) outcome = outcome === 'answered' ? 'answered' : 'open';
      const agent = outcome === 'answered' ? r.pick(served) : null;
      const wait = r.int(5, 400);
      const talk = agent ? r.int(120, 2400) : null;
      const msgsCustomer = r.int(2, 18);
      const msgsAgent = agent ? r.int(1, 16) : 0;
      const viaBot = r.chance(0.4);
      const id = sessionId++;
      const customer = r.pick(CUSTOMERS);
      const channel = r.pick(['whatsapp', 'whatsapp', 'webchat', 'sms']);
      const chat = {
        session_id: id,
        queued_at: stamp(at(day, queuedSec)),
        day: dayText,
        channel,
        customer,
        queue: queue.queue_name,
        queue_id: queue.queue_id,
        agent: agent?.name ?? null,
        agent_number: agent?.agent_number ?? null,
        outcome,
        wait,
        first_reply: agent && msgsAgent ? wait + r.int(5, 120) : null,
        first_reply_after_answer: agent && msgsAgent ? r.int(5, 120) : null,
        talk: open ? null : talk,
        bot_time: viaBot ? r.int(30, 300) : null,
        msgs: msgsCustomer + msgsAgent,
        msgs_customer: msgsCustomer,
        msgs_agent: msgsAgent,
        msgs_bot: viaBot ? r.int(2, 6) : 1,
        transfers: agent && r.chance(0.1) ? 1 : 0,
        closed_by: open ? null : agent ? r.pick(['agent', 'agent', 'customer', 'timeout']) : 'system',
        close_reason: open ? null : agent ? r.pick(['resolved', 'resolved', 'no_response', 'inactivity']) : 'max_wait',
        tags: r.chance(0.5) ? [r.pick(TAGS)] : [],
        in_sla: !!agent && msgsAgent > 0 && r.chance(0.8),
        offers: agent ? r.int(1, 2) : 0,
        offers_declined: agent && r.chance(0.1) ? 1 : 0,
        offers_timeout: agent && r.chance(0.1) ? 1 : 0,
        picked: agent && r.chance(0.15),
        auto_assigned: agent && r.chance(0.2),
        via_bot: viaBot,
      };
      data.chats.push(chat);
      data.transcripts.set(id, {
        session_id: id,
        customer,
        channel,
        messages: [
          { id: 1, from: 'customer', text: 'Olá, preciso de ajuda com meu pedido.', at: chat.queued_at },
          ...(agent ? [{ id: 2, from: 'agent', text: `Olá ${customer}, sou ${agent.name}. Como posso ajudar?`, at: chat.queued_at }] : []),
        ],
      });
    }
    const convs = weekend ? 10 : 20;
    for (let c = 0; c < convs; c++) {
      const bot = BOTS[c % 2];
      const startSec = 8 * 3600 + r.int(0, 11 * 3600);
      if (startSec >= limit) continue;
      const inBot = isToday && startSec + 600 >= limit;
      const outcome = inBot ? 'in_bot' : r.pick(['resolved', 'resolved', 'unanswered', 'transferred', 'gave_up', 'error', 'closed_other']);
      const ai = r.chance(0.5);
      const turns = ai ? r.int(1, 8) : 0;
      const misses = ai ? r.int(0, 2) : 0;
      const transferTo = outcome === 'transferred' ? r.pick(['queue', 'extension', 'hubspot']) : null;
      const agent = transferTo && transferTo !== 'hubspot' && r.chance(0.7) ? r.pick(REPORT_AGENTS) : null;
      const id = sessionId++;
      const customer = r.pick(CUSTOMERS);
      const conv = {
        session_id: id,
        started_at: stamp(at(day, startSec)),
        day: dayText,
        bot: bot.flow_name,
        flow_id: bot.flow_id,
        channel: r.pick(['whatsapp', 'webchat', 'sms']),
        customer,
        outcome,
        bot_time: inBot ? null : r.int(20, 600),
        msgs_customer: r.int(1, 10),
        msgs_bot: r.int(2, 12),
        ai_turns: turns,
        ai_misses: misses,
        ai_exit: ai ? r.pick(['handoff_request', 'handoff_not_found', 'farewell', 'timeout', 'exit:vendas']) : null,
        ai_voice_in: ai ? r.int(0, 2) : 0,
        ai_voice_out: ai ? r.int(0, 1) : 0,
        transfer_to: transferTo,
        queue: transferTo === 'queue' ? CHAT_QUEUES[0].queue_name : null,
        agent: agent?.name ?? null,
        agent_number: agent?.agent_number ?? null,
        closed_by: inBot ? null : outcome === 'resolved' ? 'bot' : r.pick(['bot', 'customer', 'system']),
        close_reason: inBot ? null : outcome === 'resolved' ? 'completed' : r.pick(['flow_error', 'inactivity', 'completed']),
        end_reason: inBot ? null : outcome === 'transferred' ? `handoff_${transferTo}` : r.pick(['end', 'timeout', 'no_match']),
      };
      conv.msgs = conv.msgs_customer + conv.msgs_bot;
      data.bots.push(conv);
      data.transcripts.set(id, {
        session_id: id,
        customer,
        channel: conv.channel,
        messages: [{ id: 1, from: 'bot', text: `Olá! Eu sou o ${bot.flow_name}.`, at: conv.started_at }],
      });
    }

    // Survey runs after answered calls and WhatsApp chats.
    const runs = weekend ? 6 : 16;
    for (let c = 0; c < runs; c++) {
      const survey = SURVEYS[c % 2];
      const endedSec = 8 * 3600 + r.int(0, 10 * 3600);
      if (endedSec >= limit) continue;
      const queue = CALL_QUEUES[c % 5];
      const agent = c % 11 === 10 ? null : r.pick(REPORT_AGENTS);
      const transferred = agent && survey.channel === 'voice' && r.chance(0.08);
      const skipped = r.chance(0.15);
      const skipReason = skipped ? r.pick(['caller_hung_up', 'short_talk', 'sampled_out', 'transferred', 'other']) : null;
      const running = !skipped && isToday && r.chance(0.3);
      const id = runId++;
      const run = {
        run_id: id,
        flow_id: survey.flow_id,
        survey: survey.name,
        ended_at: stamp(at(day, endedSec)),
        day: dayText,
        channel: survey.channel,
        queue: queue.queue_name,
        queue_number: queue.queue_number,
        agent: agent?.name ?? null,
        agent_number: agent?.agent_number ?? null,
        agent_transferred: !!transferred,
        extension: agent?.extension ?? '1190',
        customer: r.pick(CUSTOMERS),
        customer_number: `+55 21 9${r.int(1000, 9999)}-${r.int(1000, 9999)}`,
        talk: survey.channel === 'voice' ? r.int(60, 900) : null,
        transferred: !!transferred,
        status: skipped ? 'skipped' : running ? 'running' : 'completed',
        end_reason: skipped ? 'survey_not_offered' : running ? null : r.pick(['finished', 'timeout', 'finished']),
        survey_status: skipped ? 'not_offered' : running ? 'in_progress' : 'completed',
        survey_reason: skipReason,
        rescued: !skipped && r.chance(0.05),
        answers: [],
      };
      if (!skipped) {
        let answered = 0;
        for (const q of survey.questions) {
          const replied = !running && r.chance(0.8);
          let value = null;
          let label = '';
          let comment = null;
          let audio = null;
          if (replied) {
            if (q.kind === 'nps') value = r.chance(0.35) ? r.int(0, 6) : r.int(7, 10);
            else if (q.kind === 'csat') value = r.int(1, 5);
            else if (q.kind === 'scale') value = r.int(1, 7);
            else if (q.kind === 'yes_no') value = r.chance(0.7) ? 1 : 0;
            else if (q.kind === 'text') comment = r.pick(COMMENTS);
            else if (q.kind === 'voice') {
              comment = r.pick(COMMENTS);
              audio = r.int(4, 40);
            }
            label = q.kind === 'yes_no' ? (value ? 'Sim' : 'Não') : value == null ? '' : String(value);
            answered++;
          }
          const alert = value != null && q.alert_at != null && value <= q.alert_at;
          const acknowledged = alert && r.chance(0.5);
          const answer = {
            answer_id: answerId++,
            run_id: id,
            question_key: q.question_key,
            question: q.question,
            kind: q.kind,
            value,
            value_label: label,
            class: q.kind === 'nps' && value != null ? (value >= 9 ? 'promotor' : value >= 7 ? 'neutro' : 'detrator') : null,
            comment,
            audio_seconds: audio,
            asked_at: run.ended_at,
            answered_at: replied ? run.ended_at : null,
            answered: replied,
            via: survey.channel === 'whatsapp' ? 'whatsapp' : 'voice',
            attempts: replied ? r.int(0, 1) : 2,
            alert,
            alert_acknowledged_at: acknowledged ? run.ended_at : null,
            alert_acknowledged_by: acknowledged ? 'Carlos Pereira' : null,
          };
          run.answers.push(answer);
          data.surveyAnswers.push(answer);
        }
        if (!running) run.survey_status = answered === survey.questions.length ? 'completed' : answered ? 'partial' : 'no_answer';
      }
      data.surveyRuns.push(run);
    }

    // Calls refused outside an extension's hours.
    for (let b = 0; b < (weekend ? 4 : 2); b++) {
      const agent = r.pick(REPORT_AGENTS);
      const sec = r.chance(0.5) ? r.int(0, 6 * 3600) : r.int(19 * 3600, 86399);
      if (sec >= limit) continue;
      data.blocked.push({
        at: stamp(at(day, sec)),
        day: dayText,
        extension: agent.extension,
        agent: agent.name,
        agent_number: agent.agent_number,
        direction: r.chance(0.6) ? 'Recebida' : 'Feita',
        action: r.pick(['Barrada', 'Aviso de fora do horário', 'Caixa postal', 'Encaminhada']),
        counterpart: `+55 11 3${r.int(100, 999)}-${r.int(1000, 9999)}`,
        schedule: 'Comercial 08h–18h',
        next_start: stamp(at(day, 86400 + 8 * 3600)),
      });
    }
  }
  return data;
}

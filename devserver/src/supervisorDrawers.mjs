// What the supervisor's two detail drawers read: a chat session's or bot conversation's transcript and one
// survey run with its answers, voice comments and low-score notices; the acknowledgement of a notice and the
// comment's recording. Runs come from two places that the server would hold as one: the day's live answers
// of the supervisor feed (control calls) and the reports' history. The answers keep the fields the reports
// side has always read (`run_id` and the flat `answers` with `answer_id`) beside the drawers' `run`,
// `post_service` and `alerts`.
import { HttpError, ok } from './http.mjs';
import { stamp } from './reportsSeed.mjs';
import { surveyRunDetail } from './reportsOmni.mjs';
import { makeVoicemailWav } from './voicemail.mjs';

const FIRST_LIVE_RUN = 9001;
const str = (v) => (typeof v === 'string' ? v : '');
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const later = (text, seconds) => {
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? text : stamp(new Date(d.getTime() + seconds * 1000));
};

export function addSupervisorDrawers({ state, rest, control, requireSupervisor, desk, chatQueues, surveys }) {
  let runs = new Map(); // live run id -> run record made by the control call
  let nextRun = FIRST_LIVE_RUN;
  let deletedAudio = new Set(); // "run/node" of voice comments removed from the server
  state.onReset(() => {
    runs = new Map();
    nextRun = FIRST_LIVE_RUN;
    deletedAudio = new Set();
  });

  const records = () => state.reportsData?.records ?? { surveyRuns: [], surveyAnswers: [], transcripts: new Map(), chats: [], bots: [] };
  const nowIso = () => new Date(state.serverNow()).toISOString();
  const queueName = (number) => [...desk.queues.values()].find((q) => q.queue_number === number)?.queue_name ?? '';
  const audioKept = (runId, node) => !deletedAudio.has(`${runId}/${node}`);

  // ---- survey runs ----

  /** The drawers' answer, with the reports' own names kept beside it. */
  const answerView = (runId, a) => {
    const node = num(a.node_id) ?? num(a.answer_id);
    const text = str(a.text) || str(a.comment);
    const voice = a.kind === 'voice';
    return {
      ...a,
      answer_id: num(a.answer_id) ?? node,
      node_id: node,
      text,
      comment: a.comment ?? (text || null),
      answered: a.answered !== false,
      audio: voice && num(a.audio_seconds) > 0 && node > 0 && audioKept(runId, node),
      transcript_status: voice ? (text ? 'done' : 'pending') : undefined,
      scale_min: a.kind === 'scale' ? (num(a.scale_min) ?? 1) : undefined,
      scale_max: a.kind === 'scale' ? (num(a.scale_max) ?? 7) : undefined,
    };
  };

  const summaryOf = (run, answers) => ({
    run_id: run.run_id,
    customer: run.customer ?? '',
    customer_number: run.customer_number ?? '',
    channel: run.channel,
    queue: run.queue ?? '',
    ended_at: run.ended_at,
    survey_status: run.survey_status,
    agent: run.agent ?? '',
    agent_number: run.agent_number ?? '',
    extension: run.extension ?? '',
    talk: run.talk ?? null,
    transferred: run.transferred === true,
    survey: run.survey ?? '',
    questions_asked: answers.length,
    questions_answered: answers.filter((a) => a.answered).length,
  });

  const postServiceOf = (run, answers) => ({
    run_id: run.run_id,
    flow_name: run.survey ?? '',
    status: run.status,
    end_reason: run.end_reason ?? null,
    survey_status: run.survey_status,
    survey_reason: run.survey_reason ?? null,
    started_at: run.ended_at,
    finished_at: run.status === 'running' ? null : run.ended_at,
    answers,
    messages: [],
  });

  const liveAlertView = (alert) => {
    const answer = surveys.answers().find((a) => a.alert_id === alert.id);
    return {
      id: alert.id,
      run_id: alert.run_id,
      question: answer?.question ?? '',
      value_label: answer?.value_label ?? String(alert.score ?? ''),
      acknowledged_at: alert.acknowledged_at ?? null,
      acknowledged_by: alert.acknowledged_by ?? null,
      email_status: alert.email_status ?? 'sent',
    };
  };

  const seededAlertView = (a) => ({
    id: a.answer_id,
    run_id: a.run_id,
    question: a.question,
    value_label: a.value_label,
    acknowledged_at: a.alert_acknowledged_at ?? null,
    acknowledged_by: a.alert_acknowledged_by ?? null,
    email_status: a.alert_email_status ?? 'sent',
  });

  /** A run of today's feed: the one the control call made, else one pieced together from its answers. */
  const liveRunDetail = (runId) => {
    const held = runs.get(runId);
    const fed = surveys.answers().filter((a) => a.run_id === runId);
    if (!held && fed.length === 0) return null;
    const first = fed[0] ?? {};
    const run = held ?? {
      run_id: runId,
      channel: first.channel ?? 'voice',
      queue: first.queue || queueName(first.queue_number),
      queue_number: first.queue_number ?? '',
      agent: first.agent || desk.agent(first.agent_number)?.name || '',
      agent_number: first.agent_number ?? '',
      customer: first.customer ?? '',
      customer_number: first.customer_number ?? '',
      ended_at: first.answered_at,
      status: 'completed',
      survey_status: 'completed',
      answers: fed.map((a, i) => ({
        node_id: i + 1,
        question_key: a.question_key ?? a.kind,
        question: a.question ?? '',
        kind: a.kind,
        value: a.score,
        value_label: a.value_label ?? String(a.score),
        comment: a.comment || null,
        answered: true,
        asked_at: a.answered_at,
        answered_at: a.answered_at,
        attempts: 0,
      })),
    };
    const answers = run.answers.map((a) => answerView(runId, a));
    const alerts = surveys.alerts().filter((a) => a.run_id === runId).map(liveAlertView);
    return {
      ...run,
      answers,
      run: summaryOf(run, answers),
      post_service: postServiceOf(run, answers),
      alerts,
    };
  };

  const seededRunDetail = (runId) => {
    const R = records();
    const flat = surveyRunDetail(R, runId);
    if (!flat) return null;
    const run = R.surveyRuns.find((r) => r.run_id === runId);
    const answers = run.answers.map((a) => answerView(runId, a));
    return {
      ...flat,
      answers,
      run: summaryOf(run, answers),
      post_service: postServiceOf(run, answers),
      alerts: run.answers.filter((a) => a.alert).map(seededAlertView),
    };
  };

  const runDetail = (runId) => liveRunDetail(runId) ?? seededRunDetail(runId);

  rest.add('GET', '/portal/supervisor/surveys/runs/:id', ({ req, res, params }) => {
    requireSupervisor(req);
    const detail = runDetail(Number(params.id));
    if (!detail) throw new HttpError(404, 'NOT_FOUND', 'Pesquisa não encontrada');
    ok(res, detail);
  });

  rest.add('POST', '/portal/supervisor/surveys/alerts/:id/ack', ({ req, res, params }) => {
    const { user } = requireSupervisor(req);
    const id = Number(params.id);
    const who = user.name ?? user.email;
    const at = nowIso();
    const live = surveys.alerts().find((a) => a.id === id);
    if (live) {
      // The first acknowledgement stands; a second one changes nothing.
      if (!live.acked) {
        Object.assign(live, { acked: true, acknowledged_at: at, acknowledged_by: who });
        const answer = surveys.answers().find((a) => a.alert_id === id);
        if (answer) Object.assign(answer, { acked: true, alert_acknowledged_at: at, alert_acknowledged_by: who });
      }
      ok(res, liveAlertView(live));
      return;
    }
    const answer = records().surveyAnswers.find((a) => a.answer_id === id && a.alert);
    if (!answer) throw new HttpError(404, 'NOT_FOUND', 'Aviso não encontrado');
    if (!answer.alert_acknowledged_at) Object.assign(answer, { alert_acknowledged_at: at, alert_acknowledged_by: who });
    ok(res, seededAlertView(answer));
  });

  rest.add('GET', '/portal/supervisor/surveys/runs/:run/answers/:node/audio', ({ req, res, params }) => {
    requireSupervisor(req);
    const runId = Number(params.run);
    const node = Number(params.node);
    const answer = runDetail(runId)?.answers.find((a) => a.node_id === node && a.kind === 'voice' && a.audio_seconds > 0);
    if (!answer || !audioKept(runId, node)) throw new HttpError(404, 'NOT_FOUND', 'Gravação não encontrada');
    const wav = makeVoicemailWav(Math.min(60, answer.audio_seconds), 520);
    res.statusCode = 200;
    res.setHeader('Content-Type', 'audio/wav');
    res.setHeader('Content-Length', String(wav.length));
    res.end(wav);
  });

  // The server lost or removed a voice comment: its audio answers 404 and the run no longer offers it.
  control.add('POST', '/supervisor/survey-audio/delete', ({ res, body }) => {
    deletedAudio.add(`${Number(body.run_id)}/${Number(body.node_id)}`);
    ok(res, { deleted: [...deletedAudio] });
  });

  // A finished survey run of today: its NPS and CSAT answers go through the feed (the day's figures, the
  // latest answers and, at a low score, a notice); every answer, voice comments included, is the run's.
  control.add('POST', '/supervisor/survey-runs', ({ res, body }) => {
    const list = Array.isArray(body.answers) ? body.answers : [];
    if (list.length === 0) throw new HttpError(400, 'VALIDATION_ERROR', 'answers is required');
    const runId = body.run_id == null ? nextRun++ : Number(body.run_id);
    if (!Number.isInteger(runId) || runId <= 0) throw new HttpError(400, 'VALIDATION_ERROR', 'run_id must be a positive integer');
    if (runs.has(runId)) throw new HttpError(409, 'CONFLICT', 'run_id already taken');
    const channel = str(body.channel) || 'voice';
    const agent = desk.agent(str(body.agent_number));
    const chatQueue = chatQueues.find((q) => q.queue_id === Number(body.chat_queue_id));
    const endedAt = nowIso();
    const run = {
      run_id: runId,
      channel,
      survey: str(body.survey) || (channel === 'voice' ? 'Pesquisa pós-ligação' : 'Pesquisa do WhatsApp'),
      queue: channel === 'voice' ? queueName(str(body.queue_number)) : (chatQueue?.queue_name ?? ''),
      queue_number: str(body.queue_number),
      agent: agent?.name ?? '',
      agent_number: agent?.agent_number ?? '',
      extension: agent?.extension_number ?? '',
      customer: str(body.customer),
      customer_number: str(body.customer_number),
      talk: channel === 'voice' ? (num(body.talk) ?? 240) : null,
      transferred: body.transferred === true,
      ended_at: endedAt,
      status: 'completed',
      end_reason: 'finished',
      survey_status: 'completed',
      survey_reason: null,
      answers: [],
    };
    list.forEach((given, i) => {
      const kind = str(given.kind) || 'nps';
      const value = num(given.value);
      const answer = {
        node_id: 10 + i,
        question_key: str(given.question_key) || `q_${kind}_${i + 1}`,
        question: str(given.question),
        kind,
        value,
        value_label: kind === 'yes_no' ? (value ? 'Sim' : 'Não') : value == null ? '' : String(value),
        comment: str(given.comment) || null,
        audio_seconds: kind === 'voice' ? (num(given.audio_seconds) ?? 6) : null,
        answered: true,
        via: channel === 'voice' ? 'voice' : 'whatsapp',
        asked_at: endedAt,
        answered_at: endedAt,
        attempts: 0,
      };
      run.answers.push(answer);
      if ((kind === 'nps' || kind === 'csat') && value != null) {
        surveys.record({
          run_id: runId,
          kind,
          score: value,
          channel,
          queue_number: run.queue_number,
          chat_queue_id: chatQueue?.queue_id ?? 0,
          agent_number: run.agent_number,
          comment: answer.comment ?? '',
          question: answer.question,
          question_key: answer.question_key,
          customer: run.customer,
          customer_number: run.customer_number,
          alert_at: given.alert_at,
          email_status: body.email_status,
        });
      }
    });
    runs.set(runId, run);
    ok(res, liveRunDetail(runId));
  });

  // ---- session transcripts ----

  const sessionRecord = (id) => {
    const R = records();
    const chat = R.chats.find((c) => c.session_id === id);
    if (chat) {
      const ended = chat.closed_by ? later(chat.queued_at, (chat.wait ?? 0) + (chat.talk ?? 0)) : null;
      return {
        type: 'chats',
        row: chat,
        session: {
          customer: chat.customer,
          channel: chat.channel,
          bot: chat.via_bot ? 'Triagem' : '',
          queue: chat.queue ?? '',
          started_at: chat.queued_at,
          agent: chat.agent ?? '',
          status: chat.closed_by ? 'closed' : 'open',
          closed_by: chat.closed_by ?? '',
          closed_at: ended,
        },
      };
    }
    const conv = R.bots.find((b) => b.session_id === id);
    if (!conv) return null;
    const inBot = conv.outcome === 'in_bot';
    return {
      type: 'bots',
      row: conv,
      session: {
        customer: conv.customer,
        channel: conv.channel,
        bot: conv.bot,
        queue: conv.queue ?? '',
        started_at: conv.started_at,
        agent: conv.agent ?? '',
        status: inBot ? 'bot' : 'closed',
        bot_end_reason: conv.end_reason ?? '',
        closed_by: conv.closed_by ?? '',
        closed_at: inBot ? null : later(conv.started_at, conv.bot_time ?? 0),
      },
    };
  };

  // What a customer conversation holds besides plain text: the seed keeps only its first lines.
  const chatExchange = (chat, from) => {
    const start = chat.queued_at;
    const messages = [
      { kind: 'system', text: `Atendimento iniciado na fila ${chat.queue}`, at: start },
      ...(chat.via_bot
        ? [{ kind: 'bot', sender: 'Triagem', text: 'Olá! Sobre o que você quer falar?', options: ['Pedidos', 'Segunda via', 'Falar com atendente'], at: start }]
        : []),
      ...from,
      {
        kind: 'customer',
        type: 'audio',
        voice: true,
        transcript: 'Meu pedido ainda não chegou,\nqueria saber o prazo.',
        attachments: [{ name: 'audio-20240601-101500.ogg', mime: 'audio/ogg' }],
        at: later(start, 40),
      },
      { kind: 'customer', type: 'audio', voice: true, transcript: '', attachments: [{ name: 'audio-20240601-101530.ogg', mime: 'audio/ogg' }], at: later(start, 70) },
      { kind: 'customer', type: 'image', text: '', attachments: [{ name: 'wamid.HBgNNTUyMTk5OTk5OTk5ORUCABIYFjNFQjA=', mime: 'image/jpeg' }], at: later(start, 90) },
      { kind: 'customer', type: 'document', text: 'Segue o comprovante', attachments: [{ name: 'comprovante.pdf', mime: 'application/pdf' }], at: later(start, 110) },
      ...(chat.agent ? [{ kind: 'agent', sender: chat.agent, text: 'Obrigado! Vou verificar com a transportadora.', status: 'failed', at: later(start, 130) }] : []),
    ];
    return messages;
  };

  const transcriptOf = (id) => {
    const R = records();
    const held = R.transcripts.get(id);
    const found = sessionRecord(id);
    if (!held || !found) return null;
    const seeded = held.messages.map((m) => ({ ...m, kind: m.kind ?? m.from, type: m.type ?? 'text' }));
    const list = found.type === 'chats' ? chatExchange(found.row, seeded) : seeded;
    const messages = list.map((m, i) => ({ type: 'text', attachments: [], ...m, id: i + 1 }));
    // An answered chat on WhatsApp was followed by that channel's survey.
    let postService;
    if (found.type === 'chats' && found.row.agent && found.row.channel === 'whatsapp') {
      const whatsappRuns = R.surveyRuns.filter((r) => r.channel === 'whatsapp');
      const run = whatsappRuns.length ? whatsappRuns[id % whatsappRuns.length] : null;
      const detail = run ? seededRunDetail(run.run_id) : null;
      if (detail) {
        postService = {
          ...detail.post_service,
          messages: detail.post_service.answers
            .filter((a) => a.answered)
            .flatMap((a) => [
              { id: 0, kind: 'bot', sender: run.survey, text: a.question, type: 'text', attachments: [], at: a.asked_at },
              { id: 0, kind: 'customer', text: a.text || a.value_label, type: 'text', attachments: [], at: a.answered_at },
            ])
            .map((m, i) => ({ ...m, id: i + 1 })),
        };
      }
    }
    return { ...held, session: found.session, messages, ...(postService ? { post_service: postService } : {}) };
  };

  rest.add('GET', '/portal/supervisor/chats/sessions/:id/transcript', ({ req, res, params }) => {
    requireSupervisor(req);
    const t = transcriptOf(Number(params.id));
    if (!t) throw new HttpError(404, 'NOT_FOUND', 'Conversa não encontrada');
    ok(res, t);
  });

  return { runDetail, transcriptOf };
}

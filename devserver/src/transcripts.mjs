// Live call transcripts: scripted transcriptions played on a timer to the call's user, and the AI summary
// made from the lines said so far.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';

const DEFAULT_SCRIPT = [
  { speaker: 'customer', text: 'Boa tarde, meu pedido ainda não chegou.' },
  { speaker: 'agent', text: 'Boa tarde! Pode me passar o número do pedido, por favor?' },
  { speaker: 'customer', text: 'É o pedido 48213, feito na segunda-feira.' },
  { speaker: 'agent', text: 'Obrigado. Vou abrir um protocolo e confirmar a entrega para amanhã.' },
];

const DEFAULT_ITEMS = ['Confirmar o número do pedido', 'Abrir o protocolo de atendimento', 'Informar o novo prazo de entrega'];

function words(text) {
  return text.split(/\s+/).filter(Boolean);
}

export class Transcripts {
  constructor(state, hub) {
    this.state = state;
    this.hub = hub;
    this.reset();
    state.onReset(() => this.reset());
  }

  reset() {
    for (const call of this.calls?.values() ?? []) clearTimeout(call.timer);
    this.calls = new Map(); // linked id -> call
    this.nextId = 1;
  }

  emit(call, event, data) {
    return this.hub.emit({ event, data: { linked_id: call.linkedId, ...data }, to: call.userId });
  }

  header(call) {
    return {
      direction: call.direction,
      agent_channel: call.agentChannel,
      caller_ext: call.callerExt,
      callee_ext: call.calleeExt,
      agent_number: call.agentNumber,
      remote_number: call.remoteNumber,
      show_to_agent: call.showToAgent,
      started_at: call.startedAt,
    };
  }

  /** Starts a transcription for the user's call and plays its script (or reports it unavailable). */
  start(user, ask) {
    const linkedId = String(ask.linked_id ?? `lk-${Date.now()}-${this.nextId++}`);
    const old = this.calls.get(linkedId);
    if (old) clearTimeout(old.timer);
    const call = {
      linkedId,
      userId: user.id,
      direction: String(ask.direction ?? 'inbound'),
      agentChannel: `PJSIP/${user.sip?.extension ?? ''}-0001`,
      callerExt: String(ask.caller_ext ?? ''),
      calleeExt: String(ask.callee_ext ?? ''),
      agentNumber: String(user.agentNumber ?? ''),
      remoteNumber: String(ask.remote_number ?? ''),
      showToAgent: ask.show_to_agent !== false,
      startedAt: new Date(this.state.serverNow()).toISOString(),
      script: Array.isArray(ask.script) && ask.script.length ? ask.script : DEFAULT_SCRIPT,
      items: Array.isArray(ask.items) ? ask.items.map(String) : DEFAULT_ITEMS,
      intervalMs: Math.max(20, Number(ask.interval_ms ?? 400) || 400),
      pushSummary: ask.summary === true,
      endReason: ask.end === false ? null : String(ask.end_reason ?? 'hangup'),
      lines: [],
      seq: 0,
      timer: null,
      ended: false,
      summary: null,
    };
    this.calls.set(linkedId, call);
    this.emit(call, 'transcript.started', this.header(call));
    if (ask.unavailable) {
      call.ended = true;
      this.emit(call, 'transcript.unavailable', { reason: String(ask.unavailable), show_to_agent: call.showToAgent, agent_number: call.agentNumber });
      return call;
    }
    this.play(call, this.steps(call, ask.repeat !== false));
    return call;
  }

  /** Each script line as growing partials, then its final; one final is sent twice, as the server may. */
  steps(call, repeatOne) {
    const steps = [];
    let at = 0;
    call.script.forEach((line, index) => {
      const all = words(String(line.text ?? ''));
      const speaker = line.speaker === 'agent' ? 'agent' : 'customer';
      const half = Math.max(1, Math.ceil(all.length / 2));
      steps.push({ kind: 'partial', speaker, text: all.slice(0, half).join(' ') });
      const final = { kind: 'final', speaker, text: all.join(' '), start: at, end: at + 3 };
      steps.push(final);
      if (repeatOne && index === 0) steps.push({ ...final, repeat: true });
      at += 4;
    });
    if (call.pushSummary) steps.push({ kind: 'summary' });
    if (call.endReason) steps.push({ kind: 'ended' });
    return steps;
  }

  play(call, steps) {
    const [step, ...rest] = steps;
    if (!step) return;
    call.timer = setTimeout(() => {
      this.runStep(call, step);
      this.play(call, rest);
    }, call.intervalMs);
  }

  runStep(call, step) {
    if (step.kind === 'partial') {
      this.emit(call, 'transcript.segment', { speaker: step.speaker, seq: call.seq + 1, text: step.text, partial: true, result_id: `r-${call.seq + 1}` });
    } else if (step.kind === 'final') {
      if (!step.repeat) {
        call.seq += 1;
        call.lines.push({ seq: call.seq, speaker: step.speaker, start: step.start, end: step.end, text: step.text });
      }
      const line = step.repeat ? call.lines[call.lines.length - 1] : call.lines[call.lines.length - 1];
      this.emit(call, 'transcript.segment', { speaker: line.speaker, seq: line.seq, text: line.text, partial: false, start: line.start, end: line.end });
    } else if (step.kind === 'summary') {
      call.summary = this.summarize(call, []);
      this.emit(call, 'transcript.summary', { summary: call.summary });
    } else if (step.kind === 'ended') {
      this.end(call, call.endReason);
    }
  }

  end(call, reason) {
    clearTimeout(call.timer);
    call.ended = true;
    this.emit(call, 'transcript.ended', { reason });
  }

  snapshot(call) {
    return { ...this.header(call), segments: call.lines, seq: call.seq, summary: call.summary };
  }

  /** A summary from the lines so far: items said in the call are done; `manualDone` come back done and manual. */
  summarize(call, manualDone) {
    const customer = call.lines.filter((l) => l.speaker === 'customer').map((l) => l.text);
    const agent = call.lines.filter((l) => l.speaker === 'agent').map((l) => l.text);
    const parts = [];
    if (customer.length) parts.push(`O cliente disse: "${customer[0]}"`);
    if (agent.length) parts.push(`O atendente respondeu: "${agent[agent.length - 1]}"`);
    const said = call.lines.map((l) => l.text.toLowerCase()).join(' ');
    const items = call.items.map((text) => {
      const manual = manualDone.includes(text);
      const keyword = text.toLowerCase().split(' ').slice(-1)[0];
      const done = manual || said.includes(keyword);
      return { text, status: done ? 'done' : 'pending', manual };
    });
    return {
      summary: `${parts.join('. ')}.`,
      items,
      lines: call.lines.length,
      generated_at: new Date(this.state.serverNow()).toISOString(),
      by: 'ia',
    };
  }
}

export function installTranscripts({ state, hub, rest, control }) {
  const t = new Transcripts(state, hub);

  rest.add('POST', '/tandu/realtime/:linkedId/summary', ({ req, res, params, body }) => {
    const { user } = authenticate(state, req);
    const call = t.calls.get(params.linkedId);
    if (!call) throw new HttpError(404, 'TANDU_LIVE_NOT_FOUND', 'Transcript not found');
    if (call.userId !== user.id) throw new HttpError(403, 'TANDU_LIVE_FORBIDDEN', 'Not a participant of this call');
    if (call.lines.length === 0) throw new HttpError(422, 'TANDU_LIVE_NO_TEXT', 'Nothing said yet');
    const manualDone = Array.isArray(body?.manual_done) ? body.manual_done.map(String) : [];
    call.summary = t.summarize(call, manualDone);
    ok(res, call.summary);
  });

  const userOf = (body) => {
    const user = state.userByRef(body?.to ?? body?.email);
    if (!user) throw new HttpError(404, 'NOT_FOUND', `Unknown user ${body?.to ?? ''}`);
    return user;
  };
  const callOf = (body) => {
    const call = t.calls.get(String(body?.linked_id ?? ''));
    if (!call) throw new HttpError(404, 'NOT_FOUND', `Unknown transcript ${body?.linked_id ?? ''}`);
    return call;
  };

  // {to, linked_id?, remote_number, direction, caller_ext, callee_ext, show_to_agent, unavailable (a reason),
  //  script [{speaker, text}], items, interval_ms, summary (push one before the end), end (false: keep going),
  //  end_reason, repeat (false: no repeated final)}
  control.add('POST', '/transcript/start', ({ res, body }) => {
    const call = t.start(userOf(body), body ?? {});
    ok(res, { linked_id: call.linkedId });
  });

  control.add('POST', '/transcript/snapshot', ({ res, body }) => {
    const call = callOf(body);
    call.ended = false;
    ok(res, { delivered: t.emit(call, 'transcript.snapshot', t.snapshot(call)) });
  });

  control.add('POST', '/transcript/end', ({ res, body }) => {
    const call = callOf(body);
    t.end(call, String(body.reason ?? 'hangup'));
    ok(res, { ended: true });
  });

  // One event as it is, to the call's user: {linked_id, event, data}.
  control.add('POST', '/transcript/event', ({ res, body }) => {
    const call = callOf(body);
    if (typeof body.event !== 'string' || !body.event.startsWith('transcript.')) {
      throw new HttpError(400, 'VALIDATION_ERROR', 'event must be a transcript event');
    }
    ok(res, { delivered: t.emit(call, body.event, body.data ?? {}) });
  });

  control.add('GET', '/transcript', ({ res }) => {
    ok(res, [...t.calls.values()].map(({ timer: _t, ...c }) => c));
  });

  return t;
}

// The phone side of the stand-in server: call history learned from the SIP server, voicemail, "agent.ringing",
// their REST routes and their control calls.
import { addCallHistoryRoutes, CallHistory } from './callHistory.mjs';
import { HttpError, ok } from './http.mjs';
import { CallTracker, listenForSipTrace } from './sipTrace.mjs';
import { addVoicemailRoutes, Voicemail } from './voicemail.mjs';

function extensionOf(state, body) {
  if (body.extension != null && body.extension !== '') return String(body.extension);
  const user = state.userByRef(body.to ?? body.email);
  if (!user?.sip) throw new HttpError(404, 'NOT_FOUND', `Unknown user or extension ${body.to ?? body.email ?? ''}`);
  return user.sip.extension;
}

export function createPhone(state, hub, log = () => {}) {
  const history = new CallHistory(state, hub);
  const voicemail = new Voicemail(state, hub);
  const tracker = new CallTracker((kind, call) => {
    log(`chamada ${call.caller} → ${call.callee}: ${kind}${call.finalStatus ? ` (${call.finalStatus})` : ''}`);
    history.onCall(kind, call);
  });
  state.onReset(() => {
    tracker.reset();
    history.reset();
    voicemail.reset();
  });
  let trace = null;

  return {
    history,
    voicemail,
    tracker,

    addRoutes(rest) {
      addCallHistoryRoutes(rest, state, history);
      addVoicemailRoutes(rest, state, voicemail);
    },

    addControlRoutes(control) {
      // A caller leaves a message: {to (user) or extension, caller_number, caller_name, seconds (1-60), is_urgent}.
      control.add('POST', '/voicemail', ({ res, body }) => {
        const ext = extensionOf(state, body);
        const seconds = Number(body.seconds ?? 5);
        if (!Number.isFinite(seconds) || seconds < 1 || seconds > 60) {
          throw new HttpError(400, 'VALIDATION_ERROR', 'seconds must be between 1 and 60');
        }
        const message = voicemail.leave(ext, {
          callerNumber: String(body.caller_number ?? ''),
          callerName: String(body.caller_name ?? ''),
          seconds,
          urgent: body.is_urgent === true,
        });
        ok(res, { ...message });
      });

      // The queue hands a caller to an agent: pushes "agent.ringing" {agent_number, caller_id_num, queue_label,
      // queue} and files the agent's next call from that number under the queue.
      control.add('POST', '/agent-ringing', ({ res, body }) => {
        const user = state.userByRef(body.to) ?? state.users.find((u) => u.agentNumber && u.agentNumber === String(body.agent_number ?? ''));
        if (!user?.agentNumber) throw new HttpError(404, 'NOT_FOUND', 'Unknown agent');
        const caller = String(body.caller_id_num ?? '');
        if (!caller) throw new HttpError(400, 'VALIDATION_ERROR', 'caller_id_num is required');
        const data = { agent_number: user.agentNumber, caller_id_num: caller };
        if (body.queue_label != null) data.queue_label = String(body.queue_label);
        if (body.queue != null) data.queue = String(body.queue);
        history.noteQueueCall(user.sip?.extension, caller, data.queue_label || data.queue, body.queue_number ? String(body.queue_number) : '');
        ok(res, { delivered: hub.emit({ event: 'agent.ringing', data, to: user.id, force: body.force === true }) });
      });

      // The server without the call-history feature: {available: false, status: 404 | 501}.
      control.add('POST', '/call-history', ({ res, body }) => {
        history.availability = {
          available: body.available !== false,
          status: Number(body.status) === 501 ? 501 : 404,
        };
        ok(res, history.availability);
      });

      control.add('GET', '/calls', ({ res }) => {
        ok(res, { trace_port: trace?.port ?? null, pending: [...tracker.calls.values()] });
      });
    },

    async listen(port) {
      if (port == null || trace) return;
      trace = await listenForSipTrace(port, tracker, log);
      log(`rastreio SIP em udp 127.0.0.1:${trace.port}`);
    },

    get tracePort() {
      return trace?.port ?? null;
    },

    async close() {
      await trace?.close();
      trace = null;
    },
  };
}

// The Teams companion as the stand-in plays it: it sends "control.request" and "control.presence" to a user's
// desktop, keeps every "control.state" and "control.result" the desktop sends back, can make the hub refuse
// "control.state" as an unknown command, and can take the Teams permission away from a user.
import { HttpError, ok } from './http.mjs';

const KEPT_COMMANDS = ['control.state', 'control.result'];
const MAX_KEPT = 2000;

export function installTeams({ state, hub, control }) {
  const received = [];
  const disabled = new Set();
  let nextRequest = 1;

  // The token route asks this before it grants control.
  state.teamsDisabledFor = (user) => disabled.has(user.id);
  state.onReset(() => {
    received.length = 0;
    disabled.clear();
    nextRequest = 1;
  });
  for (const command of KEPT_COMMANDS) {
    hub.commandHandlers.set(command, (conn, params) => {
      received.push({ user: conn.user.email, connection: conn.id, command, params, at: new Date().toISOString() });
      if (received.length > MAX_KEPT) received.shift();
      return { success: true };
    });
  }

  const userOf = (ref) => {
    const user = state.userByRef(ref);
    if (!user) throw new HttpError(404, 'NOT_FOUND', `Unknown user ${ref ?? ''}`);
    return user;
  };

  // {to, action, destination?, digit?, consult_intent?, request_id?}: the companion asks for a phone action.
  control.add('POST', '/teams/request', ({ res, body }) => {
    const user = userOf(body.to);
    const data = { ...body };
    delete data.to;
    if (!('request_id' in data)) {
      data.request_id = `teams-${nextRequest}`;
      nextRequest += 1;
    }
    ok(res, { request_id: data.request_id, delivered: hub.emit({ event: 'control.request', data, to: user.id }) });
  });

  // {to, teams_online}: the companion tab opened or closed.
  control.add('POST', '/teams/presence', ({ res, body }) => {
    const user = userOf(body.to);
    const data = { teams_online: body.teams_online };
    ok(res, { delivered: hub.emit({ event: 'control.presence', data, to: user.id }) });
  });

  // ?to=&command=: what the desktop of that user sent, oldest first.
  control.add('GET', '/teams/commands', ({ res, query }) => {
    const user = query.get('to') ? userOf(query.get('to')) : null;
    const command = query.get('command');
    ok(
      res,
      received.filter((r) => (!user || r.user === user.email) && (!command || r.command === command)),
    );
  });

  // {unknown: true | false}: a hub that does not know "control.state".
  control.add('POST', '/teams/state-command', ({ res, body }) => {
    if (body.unknown === true) {
      hub.commandBehaviours.set('control.state', { mode: 'answer', success: false, error: 'Unknown command: control.state', data: {}, delay_ms: 0, reply_id: 'frame' });
    } else {
      hub.commandBehaviours.delete('control.state');
    }
    ok(res, { unknown: body.unknown === true });
  });

  // {to, allowed}: control from Teams switched off (or on again) for one user.
  control.add('POST', '/teams/permission', ({ res, body }) => {
    const user = userOf(body.to);
    if (body.allowed === false) disabled.add(user.id);
    else disabled.delete(user.id);
    ok(res, { allowed: !disabled.has(user.id) });
  });
}

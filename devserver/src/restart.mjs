// A restart of the server as a deployment does it: new signing keys and no memory of any session, while
// users and their data stay. Every token and refresh token issued before is then refused.
import { randomBytes } from 'node:crypto';
import { ok } from './http.mjs';

export function addRestartControl(control, state, hub) {
  control.add('POST', '/server/restart', ({ res }) => {
    hub.closeAll(1012, 'service_restart');
    state.secret = randomBytes(32);
    const forgotten = state.sessions.size;
    state.sessions.clear();
    state.challenges.clear();
    state.tempTokens.clear();
    ok(res, { restarted: true, sessions_forgotten: forgotten });
  });
}

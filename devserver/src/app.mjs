// The stand-in contact-centre server: REST under /api/v1, the hub on /ws, the control API on /__control.
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
import { installAgentDesk } from './agentDeskRoutes.mjs';
import { installTranscripts } from './transcripts.mjs';
import { installKnowledge } from './knowledge.mjs';
import { installWfm } from './wfm.mjs';
import { buildControlRouter } from './control.mjs';
import { Hub } from './hub.mjs';
import { HttpError, applyCors, fail, parseJsonBody, readBody, requestId, sendJson } from './http.mjs';
import { createPhone } from './phone.mjs';
import { buildRestRouter } from './rest.mjs';
import { Messaging } from './messaging.mjs';
import { addMessagingControl, addMessagingRoutes } from './messagingRoutes.mjs';
import { addReportRoutes } from './reportsRoutes.mjs';
import { addRestartControl } from './restart.mjs';
import { createSso } from './sso.mjs';
import { addSupervisor } from './supervisor.mjs';
import { installTeams } from './teams.mjs';
import { DevState } from './state.mjs';
import { keepState } from './keep.mjs';
import { addUpdateControl, UpdateServer } from './updates.mjs';

const API_PREFIX = '/api/v1';
const CONTROL_PREFIX = '/__control';
const HUB_PATH = '/ws';
const MAX_LOGGED_REQUESTS = 1000;

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * options: port (0 picks a free one), host ("127.0.0.1"), quiet, accessTtlMs, refreshTtlMs,
 * sipServer, sipDomain, hubUrl (what the profile hands out; by default ws://<Host header>/ws), tls ({key, cert}:
 * serve https and wss), ssoHub and ssoDiscoveryServer (see sso.mjs), sipTracePort (a UDP port on 127.0.0.1 for
 * the SIP server's trace copies, from which the call history is kept; 0 picks a free one; none: no trace),
 * stateFile (where the demo keeps its state between runs; none: every start is the seed).
 */
export function createDevServer(options = {}) {
  const opts = {
    port: options.port ?? 4010,
    host: options.host ?? '127.0.0.1',
    sipServer: options.sipServer ?? 'ws://127.0.0.1:8080',
    sipDomain: options.sipDomain ?? '127.0.0.1',
    hubUrl: options.hubUrl ?? null,
    tls: Boolean(options.tls),
  };
  const log = options.quiet ? () => {} : (line) => console.log(`[devserver] ${line}`);
  const state = new DevState({ ...options, log });
  const hub = new Hub(state, log);
  const sso = createSso(state, { hubUrl: options.ssoHub, discoveryOrigin: options.ssoDiscoveryServer });
  const phone = createPhone(state, hub, log);
  const rest = buildRestRouter(state, hub, { ...opts, sso, phone });
  const control = buildControlRouter(state, hub);
  const messaging = new Messaging(state, hub);
  addMessagingRoutes(rest, state, messaging);
  addMessagingControl(control, state, messaging, rest);
  phone.addControlRoutes(control);
  addReportRoutes(rest, control, state);
  sso.addControlRoutes(control);
  installAgentDesk({ state, hub, rest, control, phone });
  const transcripts = installTranscripts({ state, hub, rest, control });
  installKnowledge({ state, rest, control });
  installTeams({ state, hub, control });
  installWfm({ state, hub, rest, control });
  addSupervisor({ state, hub, rest, control, transcripts });
  const updates = new UpdateServer();
  addUpdateControl(control, updates);
  addRestartControl(control, state, hub);
  // The demo keeps what one run made for the next (keep.mjs); the tests start from the seed every time.
  const kept = options.stateFile ? keepState(state, options.stateFile, log) : null;

  async function handle(req, res) {
    const started = Date.now();
    const url = new URL(req.url ?? '/', 'http://localhost');
    const path = url.pathname;
    res.setHeader('x-request-id', requestId());
    applyCors(req, res);
    if (req.method === 'OPTIONS') {
      res.statusCode = 204;
      res.end();
      return;
    }
    if (updates.handle(req, res, url)) return;
    const isControl = path === CONTROL_PREFIX || path.startsWith(`${CONTROL_PREFIX}/`);
    let entry = null;
    try {
      const raw = await readBody(req);
      const body = parseJsonBody(raw, req.headers['content-type']);
      if (!isControl) {
        entry = {
          method: req.method,
          path,
          query: Object.fromEntries(url.searchParams),
          authorization: req.headers.authorization ?? null,
          client_type: req.headers['x-qev-client-type'] ?? null,
          body: raw.length ? body : null,
          status: null,
          at: new Date().toISOString(),
        };
        state.requests.push(entry);
        if (state.requests.length > MAX_LOGGED_REQUESTS) state.requests.shift();
        const fault = state.takeFault(req.method, path);
        if (fault) {
          if (fault.delayMs) await delay(fault.delayMs);
          if (fault.drop) {
            entry.status = 0;
            req.socket.destroy();
            return;
          }
          if (fault.status != null) {
            entry.status = fault.status;
            if (fault.body !== undefined) sendJson(res, fault.status, fault.body);
            else fail(res, fault.status, 'INJECTED_FAULT', 'Injected failure');
            return;
          }
        }
      }
      let match = null;
      let sub = null;
      if (isControl) {
        sub = path.slice(CONTROL_PREFIX.length) || '/';
        match = control.match(req.method, sub);
      } else if (path.startsWith(`${API_PREFIX}/`)) {
        sub = path.slice(API_PREFIX.length);
        match = rest.match(req.method, sub);
      } else {
        match = sso.hub.match(req.method, path);
      }
      if (!match) throw new HttpError(404, 'NOT_FOUND', `No route for ${req.method} ${path}`);
      if (match.methodNotAllowed) throw new HttpError(405, 'METHOD_NOT_ALLOWED', `Method ${req.method} not allowed`);
      await match.handler({ req, res, body: body ?? {}, params: match.params, query: url.searchParams });
    } catch (err) {
      if (err instanceof HttpError) fail(res, err.status, err.code, err.message, err.details, err.data);
      else {
        log(`erro interno: ${err?.stack ?? err}`);
        fail(res, 500, 'INTERNAL_ERROR', 'Internal server error');
      }
    } finally {
      if (entry && entry.status == null) entry.status = res.statusCode;
      if (kept && req.method !== 'GET' && req.method !== 'HEAD') kept.changed();
      if (!isControl) log(`${req.method} ${path} ${res.statusCode} ${Date.now() - started}ms`);
    }
  }

  const onRequest = (req, res) => {
    handle(req, res).catch(() => {
      if (!res.writableEnded) fail(res, 500, 'INTERNAL_ERROR', 'Internal server error');
    });
  };
  const server = options.tls ? createTlsServer(options.tls, onRequest) : createServer(onRequest);

  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url ?? '/', 'http://localhost');
    socket.on('error', () => {});
    if (url.pathname !== HUB_PATH) {
      socket.write('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      socket.destroy();
      return;
    }
    hub.handleUpgrade(req, socket, head, url);
  });

  const api = {
    state,
    hub,
    phone,
    updates,
    server,
    get port() {
      const address = server.address();
      return address && typeof address === 'object' ? address.port : opts.port;
    },
    get url() {
      return `${opts.tls ? 'https' : 'http'}://${opts.host}:${api.port}`;
    },
    get hubUrl() {
      return `${opts.tls ? 'wss' : 'ws'}://${opts.host}:${api.port}${HUB_PATH}`;
    },
    async start() {
      await phone.listen(options.sipTracePort);
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(opts.port, opts.host, () => {
          server.off('error', reject);
          resolve(api);
        });
      });
    },
    async close() {
      kept?.close();
      hub.close();
      await phone.close();
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
  return api;
}

// Small HTTP helpers: the REST envelope, JSON bodies, CORS and a path router.
import { randomUUID } from 'node:crypto';

const MAX_BODY = 5 * 1024 * 1024;

export class HttpError extends Error {
  constructor(status, code, message, details = []) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

export function sendJson(res, status, body) {
  if (res.writableEnded) return;
  const text = body === undefined ? '' : JSON.stringify(body);
  res.statusCode = status;
  if (text !== '') res.setHeader('Content-Type', 'application/json; charset=utf-8');
  res.end(text);
}

export function ok(res, data, status = 200) {
  sendJson(res, status, { success: true, data: data ?? null, error: null });
}

export function fail(res, status, code, message, details = [], data = null) {
  sendJson(res, status, { success: false, data, error: { code, message, details } });
}

export function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new HttpError(413, 'PAYLOAD_TOO_LARGE', 'Request body too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export function parseJsonBody(raw, contentType) {
  if (raw.length === 0) return {};
  if (contentType && !/json/i.test(contentType)) return { raw };
  try {
    return JSON.parse(raw.toString('utf8'));
  } catch {
    throw new HttpError(400, 'INVALID_JSON', 'Request body is not valid JSON');
  }
}

// The app's own origin inside the desktop host, and pages served from this machine (dev server, tests).
export function originAllowed(origin) {
  if (typeof origin !== 'string' || origin === '') return false;
  if (origin === 'null') return false;
  let url;
  try {
    url = new URL(origin);
  } catch {
    return false;
  }
  if (url.protocol === 'app:') return true;
  return (url.protocol === 'http:' || url.protocol === 'https:') && ['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname);
}

export function applyCors(req, res) {
  const origin = req.headers.origin;
  if (!originAllowed(origin)) return;
  res.setHeader('Access-Control-Allow-Origin', origin);
  res.setHeader('Vary', 'Origin');
  res.setHeader('Access-Control-Expose-Headers', 'x-request-id');
  if (req.method === 'OPTIONS') {
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
    res.setHeader(
      'Access-Control-Allow-Headers',
      req.headers['access-control-request-headers'] ?? 'Authorization, Content-Type, X-QEV-Client-Type, X-Quilmo-Channel',
    );
    res.setHeader('Access-Control-Max-Age', '600');
  }
}

export function requestId() {
  return randomUUID();
}

/** Routes of one method + path pattern ("/portal/chat/conversations/:id") to a handler. */
export class Router {
  constructor() {
    this.routes = [];
  }

  add(method, pattern, handler) {
    const names = [];
    const source = pattern.replace(/:[a-zA-Z_]+/g, (m) => {
      names.push(m.slice(1));
      return '([^/]+)';
    });
    this.routes.push({ method, regex: new RegExp(`^${source}$`), names, handler });
    return this;
  }

  match(method, path) {
    let pathKnown = false;
    for (const route of this.routes) {
      const m = route.regex.exec(path);
      if (!m) continue;
      pathKnown = true;
      if (route.method !== method) continue;
      const params = {};
      route.names.forEach((name, i) => {
        params[name] = decodeURIComponent(m[i + 1]);
      });
      return { handler: route.handler, params };
    }
    return pathKnown ? { methodNotAllowed: true } : null;
  }
}

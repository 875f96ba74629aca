// Shared helpers of the devserver tests.
import WebSocket from 'ws';
import { createDevServer } from './src/app.mjs';
import { DEMO_PASSWORD } from './src/seed.mjs';

export const ANA = 'ana.souza@demo.quilmo.test';
export const CARLOS = 'carlos.pereira@demo.quilmo.test';

export async function startServer(options = {}) {
  return createDevServer({ port: 0, quiet: true, ...options }).start();
}

export async function call(dev, method, path, { body, token, headers = {} } = {}) {
  const res = await fetch(`${dev.url}${path}`, {
    method,
    headers: {
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: body !== undefined ? JSON.stringify(body) : undefined,
  });
  const text = await res.text();
  return { status: res.status, headers: res.headers, body: text ? JSON.parse(text) : null };
}

export async function signIn(dev, email = ANA) {
  const res = await call(dev, 'POST', '/api/v1/auth/login', {
    body: { email, password: DEMO_PASSWORD, client_type: 'desktop' },
  });
  if (!res.body?.data?.token) throw new Error(`sign-in of ${email} gave ${JSON.stringify(res.body)}`);
  return res.body.data;
}

/** Opens a hub socket and collects its frames; resolves once open or closed. */
export function openHub(dev, token, { protocols } = {}) {
  const ws = new WebSocket(`${dev.hubUrl}?client_type=desktop`, protocols ?? ['qev', `jwt.${token}`]);
  const frames = [];
  const waiters = [];
  const closed = new Promise((resolve) => ws.on('close', (code, reason) => resolve({ code, reason: reason.toString() })));
  ws.on('message', (raw) => {
    for (const line of raw.toString().split('\n')) {
      if (!line.trim()) continue;
      frames.push(JSON.parse(line));
    }
    for (const w of [...waiters]) w();
  });
  const nextFrame = (predicate, timeoutMs = 2000) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const found = frames.find(predicate);
        if (found) {
          waiters.splice(waiters.indexOf(check), 1);
          clearTimeout(timer);
          resolve(found);
        }
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(check), 1);
        reject(new Error('no matching frame'));
      }, timeoutMs);
      waiters.push(check);
      check();
    });
  const opened = new Promise((resolve, reject) => {
    ws.on('open', () => resolve());
    ws.on('unexpected-response', (_req, res) => reject(Object.assign(new Error(`HTTP ${res.statusCode}`), { status: res.statusCode })));
    ws.on('error', (err) => reject(err));
  });
  const send = (frame) => ws.send(JSON.stringify(frame));
  return { ws, frames, closed, opened, nextFrame, send };
}

export const control = (dev, path, body = {}) => call(dev, 'POST', `/__control${path}`, { body });

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

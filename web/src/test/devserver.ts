/**
 * Runs the stand-in contact-centre server (../devserver) as a child process for tests that talk to it
 * over real sockets. Node-only: use it from tests under the "node" environment.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// Resolved by path: the build tool would turn `new URL(..., import.meta.url)` into an asset address.
const SERVER = resolve(dirname(fileURLToPath(import.meta.url)), '../../../devserver/server.mjs');

export const DEMO_PASSWORD = 'Quilmo@2024';
export const DEMO_AGENT = 'ana.souza@demo.quilmo.test';

export interface Envelope {
  success?: boolean;
  data?: unknown;
  error?: { code?: string; message?: string; details?: unknown[] } | null;
}

export interface Devserver {
  url: string;
  hubUrl: string;
  stop(): Promise<void>;
  /** A control call; resolves with the envelope's data, rejects on a refusal. */
  control<T = unknown>(path: string, body?: unknown, method?: string): Promise<T>;
  /** A REST call under /api/v1; resolves with the status and the envelope. */
  api(
    method: string,
    path: string,
    body?: unknown,
    token?: string,
  ): Promise<{ status: number; body: Envelope | null }>;
}

export interface DevSession {
  token: string;
  refresh_token: string;
}

export async function startDevserver(): Promise<Devserver> {
  const child: ChildProcess = spawn(process.execPath, [SERVER, '--port', '0', '--quiet'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const url = await new Promise<string>((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`devserver did not start: ${out}`)), 10_000);
    child.stdout?.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = /ouvindo em (http:\/\/[\d.]+:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.stderr?.on('data', (chunk: Buffer) => {
      out += chunk.toString();
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`devserver exited with ${code}: ${out}`));
    });
  });

  const api = async (method: string, path: string, body?: unknown, token?: string) => {
    const res = await fetch(`${url}${path.startsWith('/__control') ? '' : '/api/v1'}${path}`, {
      method,
      headers: {
        ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: body !== undefined ? JSON.stringify(body) : undefined,
    });
    const text = await res.text();
    return { status: res.status, body: text ? (JSON.parse(text) as Envelope) : null };
  };

  return {
    url,
    hubUrl: `${url.replace(/^http/, 'ws')}/ws`,
    api,
    async control<T>(path: string, body: unknown = {}, method = 'POST'): Promise<T> {
      const res = await api(method, `/__control${path}`, method === 'GET' ? undefined : body);
      if (!res.body?.success) throw new Error(`control ${path}: ${JSON.stringify(res.body)}`);
      return res.body.data as T;
    },
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) {
          resolve();
          return;
        }
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}

export async function signInDemo(dev: Devserver, email = DEMO_AGENT): Promise<DevSession> {
  const res = await dev.api('POST', '/auth/login', {
    email,
    password: DEMO_PASSWORD,
    client_type: 'desktop',
  });
  const data = res.body?.data as Partial<DevSession> | undefined;
  if (!data?.token || !data.refresh_token) throw new Error(`sign-in failed: ${JSON.stringify(res.body)}`);
  return { token: data.token, refresh_token: data.refresh_token };
}

import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { supervisorApi } from './supervisorApi';
import { SupervisorScopeLoader, scopeSignature } from './SupervisorScopeLoader';
import { useSupervisorScopeStore } from './supervisorScopeStore';

const HOUR = 3_600_000;
const at = (msFromNow: number) => new Date(Date.now() + msFromNow).toISOString();
const payload = (extra: Record<string, unknown> = {}) => ({
  views: ['dashboard'],
  queues: [{ queue_number: '300', queue_name: 'Suporte' }],
  agents: [],
  supervisor_token: 'tok-1',
  expires_at: at(HOUR),
  agent_actions: 1,
  ...extra,
});
const okAnswer = (data: unknown) => ({ success: true, data });
const httpError = (status: number, code?: string) =>
  new HttpError({
    message: 'x',
    status,
    body: code ? { success: false, error: { code } } : null,
    requestSent: true,
    method: 'GET',
    url: '/v1/portal/supervisor/scope',
  });

let scope: ReturnType<typeof vi.spyOn>;
const answers: Array<unknown | (() => unknown)> = [];

async function tick(ms = 30_000) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function mount(features = ['supervisor']) {
  useSessionStore.setState({ features });
  const view = render(<SupervisorScopeLoader />);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  return view;
}

beforeEach(() => {
  vi.useFakeTimers();
  answers.length = 0;
  scope = vi.spyOn(supervisorApi, 'scope').mockImplementation(async () => {
    const next = answers.length > 1 ? answers.shift() : answers[0];
    const value = typeof next === 'function' ? (next as () => unknown)() : next;
    if (value instanceof Error) throw value;
    return value as never;
  });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the signature', () => {
  it('ignores the token and its expiry, not whether a token is there', () => {
    const a = payload();
    expect(scopeSignature(a)).toBe(
      scopeSignature(payload({ supervisor_token: 'tok-2', expires_at: at(2 * HOUR) })),
    );
    expect(scopeSignature(a)).not.toBe(scopeSignature(payload({ supervisor_token: '' })));
    expect(scopeSignature({ b: 1, a: 2 })).toBe(scopeSignature({ a: 2, b: 1 }));
  });
});

describe('SupervisorScopeLoader', () => {
  it('sends nothing without the feature and keeps the defaults', async () => {
    await mount(['agent']);
    await tick();
    expect(scope).not.toHaveBeenCalled();
    expect(useSupervisorScopeStore.getState()).toMatchObject({ loading: true, queues: [], token: '' });
  });

  it('applies a scope once; an identical reload or a token-only change is not applied', async () => {
    answers.push(okAnswer(payload()));
    await mount();
    const first = useSupervisorScopeStore.getState();
    expect(first).toMatchObject({ loading: false, token: 'tok-1', agentActions: true, views: ['dashboard'] });
    answers.splice(0, 1, okAnswer(payload({ supervisor_token: 'tok-2' })));
    await tick();
    expect(scope).toHaveBeenCalledTimes(2);
    expect(useSupervisorScopeStore.getState()).toBe(first);
  });

  it('renews while the remembered expiry is under ten minutes away, and always without an expiry', async () => {
    answers.push(okAnswer(payload({ expires_at: at(9 * 60_000) })));
    await mount();
    answers.splice(0, 1, okAnswer(payload({ supervisor_token: 'tok-2', expires_at: at(9 * 60_000) })));
    await tick();
    expect(useSupervisorScopeStore.getState().token).toBe('tok-2');
    answers.splice(0, 1, okAnswer(payload({ supervisor_token: 'tok-3', expires_at: at(HOUR) })));
    await tick();
    expect(useSupervisorScopeStore.getState().token).toBe('tok-3');
    answers.splice(0, 1, okAnswer(payload({ supervisor_token: 'tok-4', expires_at: at(HOUR) })));
    await tick();
    expect(useSupervisorScopeStore.getState().token).toBe('tok-3');

    answers.splice(0, 1, okAnswer(payload({ supervisor_token: 'tok-5', expires_at: 'never' })));
    await tick(); // the signature is unchanged and tok-3 is far from expiry: not applied
    answers.splice(
      0,
      1,
      okAnswer(payload({ supervisor_token: 'tok-6', views: ['history'], expires_at: undefined })),
    );
    await tick();
    answers.splice(
      0,
      1,
      okAnswer(payload({ supervisor_token: 'tok-7', views: ['history'], expires_at: undefined })),
    );
    await tick();
    expect(useSupervisorScopeStore.getState().token).toBe('tok-7');
  });

  it.each([
    ['a 404', httpError(404), 'O servidor ainda não tem o Supervisor', 1],
    ['a 500', httpError(500), 'Não foi possível carregar o Supervisor', 1],
    ['a 403 of another kind', httpError(403, 'FORBIDDEN'), 'Não foi possível carregar o Supervisor', 1],
    ['an envelope without data', { success: true }, 'Não foi possível carregar o Supervisor', 0],
  ])(
    'shows the first-load failure of %s, and a later success clears it',
    async (_n, failure, text, warnings) => {
      const warn = vi.spyOn(appLog, 'warn');
      answers.push(failure, okAnswer(payload()));
      await mount();
      expect(useSupervisorScopeStore.getState()).toMatchObject({ loading: false, error: text });
      expect(warn.mock.calls.filter(([e]) => e === 'supervisor_scope_load_failed')).toHaveLength(warnings);
      await tick();
      expect(useSupervisorScopeStore.getState()).toMatchObject({ error: '', token: 'tok-1' });
    },
  );

  it('keeps an applied scope through later failures, logging them', async () => {
    const warn = vi.spyOn(appLog, 'warn');
    answers.push(okAnswer(payload()), httpError(500), new Error('offline'));
    await mount();
    await tick();
    await tick();
    expect(useSupervisorScopeStore.getState()).toMatchObject({
      error: '',
      token: 'tok-1',
      queues: payload().queues,
    });
    expect(warn).toHaveBeenCalledWith('supervisor_scope_load_failed', { status: 500 });
    expect(warn).toHaveBeenCalledWith('supervisor_scope_load_failed', { status: null });
  });

  it('empties everything on SUPERVISOR_DISABLED and applies the next scope in full', async () => {
    answers.push(okAnswer(payload()), httpError(403, 'SUPERVISOR_DISABLED'), okAnswer(payload()));
    await mount();
    await tick();
    expect(useSupervisorScopeStore.getState()).toMatchObject({
      loading: false,
      disabled: true,
      queues: [],
      token: '',
      agentActions: false,
    });
    await tick();
    expect(useSupervisorScopeStore.getState()).toMatchObject({
      disabled: false,
      token: 'tok-1',
      agentActions: true,
    });
  });

  it('skips a tick while a load runs and drops an answer that arrives after unmount', async () => {
    let release: (v: unknown) => void = () => {};
    answers.push(() => new Promise((r) => (release = r)));
    const view = await mount();
    await tick();
    expect(scope).toHaveBeenCalledTimes(1);
    view.unmount();
    release(okAnswer(payload()));
    await tick(0);
    expect(useSupervisorScopeStore.getState()).toMatchObject({ loading: true, token: '' });
  });
});

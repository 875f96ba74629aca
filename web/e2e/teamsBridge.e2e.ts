import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, test, type APIRequestContext, type Browser, type Page } from '@playwright/test';
import {
  ANA,
  ARTIFACTS,
  BEATRIZ_LINE,
  DEVSERVER,
  engineCall,
  engineHangUp,
  engineState,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  receivedDtmf,
  recordDtmf,
  resetServer,
  TEST_LINE_A,
  uiPhoneState,
} from './phoneCalls';

// The Teams companion drives the agent's softphone through the hub, as the stand-in plays it: each request
// acts on a real call through the SIP server and gets one result; the desktop publishes its state with a
// rising counter; the companion's presence keeps incoming calls to itself; a permission taken away stops it.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;

interface Kept {
  command: string;
  params: Record<string, unknown>;
}

async function teams(request: APIRequestContext, path: string, data: Record<string, unknown>) {
  const res = await request.post(`${DEVSERVER}/__control/teams${path}`, { data: { to: ANA.email, ...data } });
  expect(res.ok(), await res.text()).toBe(true);
  return (await res.json()).data;
}

async function kept(request: APIRequestContext, command: string): Promise<Kept[]> {
  const res = await request.get(`${DEVSERVER}/__control/teams/commands?to=${ANA.email}&command=${command}`);
  return (await res.json()).data;
}

/** The call state the companion last heard. */
async function heardCallState(request: APIRequestContext): Promise<unknown> {
  const call = (await kept(request, 'control.state')).map((s) => s.params.call_state).slice(-1)[0];
  return call === 'calling' || call === 'connecting' ? 'outgoing' : call;
}

/** Sends a request once the desktop listens (its subscription may still be on its way) and waits for its result. */
async function ask(request: APIRequestContext, data: Record<string, unknown>) {
  let sent: { request_id: string; delivered: number } | undefined;
  await expect
    .poll(async () => {
      sent = await teams(request, '/request', data);
      return sent!.delivered;
    })
    .toBeGreaterThan(0);
  let results: Kept[] = [];
  await expect
    .poll(async () => {
      results = (await kept(request, 'control.result')).filter(
        (r) => r.params.request_id === sent!.request_id,
      );
      return results.length;
    })
    .toBe(1);
  return results[0].params;
}

const held = (page: Page) =>
  page.evaluate(
    () =>
      (
        window as unknown as { __qlmPhone: { store: { getState(): { held: boolean } } } }
      ).__qlmPhone.store.getState().held,
  );
const teamsOnline = (page: Page) =>
  page.evaluate(
    () =>
      (
        window as unknown as { __qlmPhone: { teamsPresence: { getState(): { teamsOnline: boolean } } } }
      ).__qlmPhone.teamsPresence.getState().teamsOnline,
  );

let uiBrowser: Browser;
let otherBrowser: Browser;

test.describe('Teams control bridge', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 150_000 });

  test.beforeAll(async () => {
    uiBrowser = await launchWithTone(500);
    otherBrowser = await launchWithTone(900);
  });
  test.afterAll(async () => {
    await uiBrowser?.close();
    await otherBrowser?.close();
  });
  test.beforeEach(async ({ request }) => resetServer(request));
  test.afterEach(async () => {
    for (const b of [uiBrowser, otherBrowser])
      for (const c of b.contexts()) await c.close().catch(() => undefined);
  });
  const base = () => test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';

  test('the companion calls, answers, holds and sends a tone; each request gets one result', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await expect.poll(async () => (await kept(request, 'control.state')).length).toBeGreaterThan(0);

    expect(await ask(request, { action: 'call', destination: '1003' })).toEqual({
      request_id: expect.any(String),
      ok: true,
    });
    await expect.poll(() => engineState(other)).toBe('ringing');
    // The state goes to the companion as it stands 150 ms after a change: each step waits until it was heard,
    // so that none is over before it was sent.
    await expect.poll(() => heardCallState(request)).toBe('outgoing');
    expect(await ask(request, { action: 'call', destination: '1004' })).toMatchObject({
      ok: false,
      error: 'Já existe uma chamada em andamento',
    });
    await engineHangUp(other);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
    await expect.poll(() => heardCallState(request)).toBe('idle');

    expect(await ask(request, { action: 'answer' })).toMatchObject({
      ok: false,
      error: 'Não há chamada tocando',
    });
    await engineCall(other, '1001');
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'ringing' });
    await expect.poll(() => heardCallState(request)).toBe('ringing');
    expect(await ask(request, { action: 'answer' })).toMatchObject({ ok: true });
    await expect.poll(() => engineState(other)).toBe('connected');
    await recordDtmf(other);
    expect(await ask(request, { action: 'dtmf', digit: '7' })).toMatchObject({ ok: true });
    await expect.poll(() => receivedDtmf(other), { timeout: 15_000 }).toEqual(['7']);
    expect(await ask(request, { action: 'hold' })).toMatchObject({ ok: true });
    await expect.poll(() => held(ui)).toBe(true);
    await ui.screenshot({ path: join(ARTIFACTS, 'teams-held.png') });
    expect(await ask(request, { action: 'hangup' })).toMatchObject({ ok: true });
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });

    // A request without an id is not answered.
    await teams(request, '/request', { request_id: '', action: 'sync' });
    expect(await ask(request, { action: 'sync' })).toMatchObject({ ok: true });
    expect((await kept(request, 'control.result')).filter((r) => r.params.request_id === '')).toHaveLength(0);

    await expect
      .poll(async () => (await kept(request, 'control.state')).map((s) => s.params.call_state).slice(-1)[0])
      .toBe('idle');
    const states = (await kept(request, 'control.state')).map((s) => s.params);
    const seqs = states.map((s) => s.seq as number);
    expect(seqs).toEqual([...seqs].sort((a, b) => a - b));
    expect(new Set(seqs).size).toBe(seqs.length);
    // A change is sent as the state stands 150 ms later, so "calling" may already read "connecting".
    const calls = states
      .map((s) => (s.call_state === 'calling' || s.call_state === 'connecting' ? 'outgoing' : s.call_state))
      .filter((c, i, all) => i === 0 || c !== all[i - 1]);
    const wanted = ['idle', 'outgoing', 'idle', 'ringing', 'connected', 'idle'];
    let at = 0;
    for (const state of calls) if (state === wanted[at]) at += 1;
    expect(at, `call states ${calls.join(' → ')}`).toBe(wanted.length);
    expect(states.some((s) => s.held === true && s.call_state === 'connected')).toBe(true);
  });

  test('"attended_start" with the conference intent joins the third party as soon as it answers', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    const third = await openEnginePhone(otherBrowser, base(), TEST_LINE_A);
    await expect.poll(async () => (await kept(request, 'control.state')).length).toBeGreaterThan(0);
    await engineCall(other, '1001');
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'ringing' });
    expect(await ask(request, { action: 'answer' })).toMatchObject({ ok: true });
    await expect.poll(() => engineState(other)).toBe('connected');

    expect(
      await ask(request, { action: 'attended_start', destination: '1090', consult_intent: 'conference' }),
    ).toMatchObject({ ok: true });
    await expect.poll(() => engineState(third)).toBe('ringing');
    await third.evaluate(() =>
      (window as unknown as { __phone: { answer(): Promise<void> } }).__phone.answer(),
    );
    await expect
      .poll(
        async () => (await kept(request, 'control.state')).some((s) => s.params.conference_active === true),
        {
          timeout: 20_000,
        },
      )
      .toBe(true);
    const conference = (await kept(request, 'control.state')).find(
      (s) => s.params.conference_active === true,
    )!;
    expect(conference.params).toMatchObject({ consult_intent: 'conference', call_state: 'connected' });
    // Ending the conference lets the third party go; the first call stays.
    expect(await ask(request, { action: 'conference_end' })).toMatchObject({ ok: true });
    await expect.poll(() => engineState(third), { timeout: 20_000 }).toBe('idle');
    expect(await ask(request, { action: 'hangup' })).toMatchObject({ ok: true });
    await expect.poll(() => uiPhoneState(ui), { timeout: 20_000 }).toMatchObject({ callState: 'idle' });
  });

  test('while the companion is online a call rings here without toast or automatic answer', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    await expect.poll(async () => (await kept(request, 'control.state')).length).toBeGreaterThan(0);
    await expect
      .poll(async () => (await teams(request, '/presence', { teams_online: true })).delivered)
      .toBeGreaterThan(0);
    await expect.poll(() => teamsOnline(ui)).toBe(true);
    await ui.evaluate(() => {
      document.hasFocus = () => false;
      (window as unknown as { __qlmHost: { answer(n: string, v: unknown): void } }).__qlmHost.answer(
        'main_window_seen',
        false,
      );
    });
    let toasts = 0;
    ui.context().on('page', () => (toasts += 1));
    const line = await openEnginePhone(otherBrowser, base(), TEST_LINE_A);
    await engineCall(line, '1001', ['X-QEV-Auto-Answer: 1']);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'ringing' });
    await ui.waitForTimeout(2500);
    expect(await uiPhoneState(ui)).toMatchObject({ callState: 'ringing', autoAnswered: false });
    expect(toasts).toBe(0);
    expect(await ask(request, { action: 'answer' })).toMatchObject({ ok: true });
    // The line called through the library itself, so its own phone state says nothing: the UI's does.
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'connected', autoAnswered: false });
    await engineHangUp(line);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
  });

  test('a permission taken away shows at the next connection and stops the publishing', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    await expect.poll(async () => (await kept(request, 'control.state')).length).toBeGreaterThan(0);
    await teams(request, '/permission', { allowed: false });
    await request.post(`${DEVSERVER}/__control/hub/drop`, { data: { to: ANA.email } });
    await expect
      .poll(() =>
        ui.evaluate(() => {
          const raw = localStorage.getItem('qev-uc-auth');
          return raw
            ? (JSON.parse(raw) as { state: { teamsAllowed?: boolean } }).state.teamsAllowed
            : undefined;
        }),
      )
      .toBe(false);
    const before = (await kept(request, 'control.state')).length;
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await engineCall(other, '1001');
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'ringing' });
    await ui.waitForTimeout(1000);
    expect((await kept(request, 'control.state')).length).toBe(before);
    expect((await teams(request, '/request', { action: 'answer' })).delivered).toBe(0);
    await engineHangUp(other);
  });
});

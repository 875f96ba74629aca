import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type APIRequestContext, type Browser, type Page } from '@playwright/test';
import { control, conversationId } from './chatSupport';
import {
  ANA,
  BEATRIZ_LINE,
  ROOT,
  engineCall,
  engineState,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// A server that sends what it should not: hub frames with fields of the wrong type, a 3 MB text and
// messages of 10 MB, pushed while the agent is in a call with a conversation open. The page keeps working.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
const ARTIFACTS = join(ROOT, 'test-artifacts', 'hostile-frames');
const TEN_MB = 10 * 1024 * 1024;
const FILL = '@@FILL@@';

let uiBrowser: Browser;
let otherBrowser: Browser;

function frame(event: string, data: unknown): string {
  return JSON.stringify({
    type: 'event',
    id: `evil-${event}`,
    timestamp: new Date().toISOString(),
    payload: { event, data },
  });
}

async function sendRaw(request: APIRequestContext, lines: string[], fill?: number) {
  const sent = await control<{ delivered: number }>(request, '/send-raw', {
    to: ANA.email,
    text: lines.join('\n'),
    ...(fill ? { fill: { mark: FILL, length: fill } } : {}),
  });
  expect(sent.delivered).toBe(1);
}

/**
 * How long the page's own handling of each large hub message takes (the socket's message handler: parsing,
 * checking, the stores and the renders it runs in that task), when the page holds the hub's socket itself;
 * on its worker, a message over the bound never reaches the page and there is nothing to time. The
 * long-task figure also holds what the browser does around it.
 */
function timeLargeMessages() {
  const w = window as unknown as { __handled: number[] };
  w.__handled = [];
  const Native = window.WebSocket;
  const descriptor = Object.getOwnPropertyDescriptor(Native.prototype.constructor.prototype, 'onmessage');
  if (!descriptor?.set) return;
  Object.defineProperty(Native.prototype, 'onmessage', {
    configurable: true,
    get: descriptor.get,
    set(handler: ((ev: MessageEvent) => void) | null) {
      const timed =
        handler &&
        ((ev: MessageEvent) => {
          const large = typeof ev.data === 'string' && ev.data.length > 1_000_000;
          const start = performance.now();
          handler.call(this, ev);
          if (large) w.__handled.push(performance.now() - start);
        });
      descriptor.set!.call(this, timed);
    },
  });
}

/** The page's long tasks (over 50 ms) from now on, as the browser reports them. */
async function watchLongTasks(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { __longTasks: number[]; __longTaskObserver?: PerformanceObserver };
    w.__longTasks = [];
    w.__longTaskObserver?.disconnect();
    w.__longTaskObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longTasks.push(entry.duration);
    });
    w.__longTaskObserver.observe({ type: 'longtask' });
  });
}

const longTasks = (page: Page) =>
  page.evaluate(() => (window as unknown as { __longTasks: number[] }).__longTasks.slice());

const handledTimes = (page: Page) =>
  page.evaluate(() => (window as unknown as { __handled?: number[] }).__handled?.slice() ?? []);

test.describe('hostile hub frames during a call and an open conversation', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 180_000 });

  test.beforeAll(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    uiBrowser = await launchWithTone(500);
    otherBrowser = await launchWithTone(900);
  });
  test.afterAll(async () => {
    await uiBrowser?.close();
    await otherBrowser?.close();
  });
  test.beforeEach(async ({ request }) => resetServer(request));

  test('malformed frames and 10 MB messages are dropped, long texts arrive cut, and the call and the chat stay usable', async ({
    request,
  }) => {
    const base = test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';
    const ui = await openAgentUi(uiBrowser, request, base, { initScript: timeLargeMessages });
    const other = await openEnginePhone(otherBrowser, base, BEATRIZ_LINE);
    await engineCall(other, '1001');
    const panel = ui.getByTestId('active-call-panel');
    await panel.getByRole('button', { name: /Atender/ }).click();
    await expect(panel).toContainText('Em chamada com Beatriz Lima');

    await ui.locator('nav [data-nav-key="chat"]').click();
    await ui.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
    const view = ui.getByRole('region', { name: 'Carlos Pereira' });
    await expect(view.locator('[data-msg-id]').first()).toBeVisible();
    const withCarlos = await conversationId(request, ANA.email, 'Carlos Pereira');
    const message = (id: number, extra: Record<string, unknown>) => ({
      id,
      conversation_id: withCarlos,
      sender_kind: 'agent',
      sender_name: 'Carlos Pereira',
      sender_ext_number: '1002',
      sender_ext_id: 2,
      content: 'ok',
      message_type: 'text',
      attachments: [],
      reactions: [],
      status: 'sent',
      created_at: new Date().toISOString(),
      ...extra,
    });

    // Each of these blanked the whole window before: a type the drawing code does not expect. An optional
    // member of the wrong type is dropped alone, and its message drawn without it; a required one drops the
    // frame.
    await sendRaw(request, [
      frame('chat.message', message(900_001, { content: 42, sender_name: { first: 'Carlos' } })),
      frame('chat.message', message(900_002, { content: 'com anexo torto', attachments: 'relatorio.pdf' })),
      frame(
        'chat.message',
        message(900_004, { content: 'sem conversa', conversation_id: { id: withCarlos } }),
      ),
      frame('omni.conversation.offered', {
        session_id: { id: 900_003 },
        conversation_id: withCarlos,
        customer_name: 'Ana',
        queue_name: 'Suporte',
      }),
      frame('extension.status.changed', { extension: '1002', state: { busy: true } }),
      frame('transcript.segment', { linked_id: 'x', text: { said: 'oi' }, show_to_agent: 'sim' }),
      frame('agent.team.state', { agent_number: '2002', state: 'paused', chats_active: 'dois' }),
    ]);
    await expect(ui.getByTestId('session-shell')).toBeVisible();
    await expect(panel).toContainText('Em chamada com Beatriz Lima');
    await expect(view.locator('[data-msg-id="900001"], [data-msg-id="900002"]')).toHaveCount(2);
    await expect(view.locator('[data-msg-id="900002"]')).toContainText('com anexo torto');
    await expect(ui.locator('[data-msg-id="900004"]')).toHaveCount(0);
    await ui.screenshot({ path: join(ARTIFACTS, 'malformed-frames.png') });

    // A long text in a message the client reads arrives cut.
    await sendRaw(request, [frame('chat.message', message(900_009, { content: FILL }))], 3 * 1024 * 1024);
    const bigText = await view.locator('[data-msg-id="900009"]').innerText({ timeout: 60_000 });
    expect(bigText).toContain('xxx…');
    expect(bigText.length).toBeLessThan(25_000);

    // One 10 MB text per message: a message body, a sender name, an offer's preview. Each is dropped
    // unread, and the message after it applies.
    const oversized: Array<[string, string]> = [
      ['a message body', frame('chat.message', message(900_010, { content: FILL }))],
      [
        'a sender name',
        frame('chat.message', message(900_011, { sender_name: FILL, conversation_name: 'Carlos Pereira' })),
      ],
      [
        'an offer preview',
        frame('omni.conversation.offered', {
          session_id: 900_012,
          conversation_id: withCarlos,
          customer_name: 'Cliente Grande',
          queue_name: 'Suporte',
          preview: FILL,
          offer_expires_at: new Date(Date.now() + 60_000).toISOString(),
          offer_timeout_seconds: 60,
        }),
      ],
    ];
    const figures = [];
    let next = 900_020;
    for (const [what, line] of oversized) {
      const after = next++;
      await watchLongTasks(ui);
      const handledBefore = (await handledTimes(ui)).length;
      await sendRaw(request, [line], TEN_MB);
      await sendRaw(request, [frame('chat.message', message(after, { content: `depois de ${what}` }))]);
      // The browser and the stand-in move 10 MB on a loaded machine: the wait is long, and never a figure.
      await expect(view.locator(`[data-msg-id="${after}"]`)).toBeVisible({ timeout: 60_000 });
      await ui.waitForTimeout(1_500);
      const tasks = (await longTasks(ui)).map(Math.round);
      const handled = (await handledTimes(ui)).slice(handledBefore).map(Math.round);
      const figure = {
        text: what,
        long_tasks_ms: tasks,
        longest_ms: Math.max(0, ...tasks),
        handler_ms: handled,
      };
      figures.push(figure);
      console.log(
        `hostile frames: 10 MB in ${what}: longest task ${figure.longest_ms} ms (${tasks.length} over 50 ms), the page's own handling ${handled.join(', ') || 'none'} ms`,
      );
    }
    writeFileSync(join(ARTIFACTS, 'long-tasks.json'), `${JSON.stringify(figures, null, 2)}\n`);
    await expect(view.locator('[data-msg-id="900010"], [data-msg-id="900011"]')).toHaveCount(0);
    await expect(ui.locator('[role="alertdialog"]')).toHaveCount(0);
    await ui.screenshot({ path: join(ARTIFACTS, 'oversized-frames.png') });

    // The call can be hung up, and a message sent.
    await panel.getByRole('button', { name: /^Desligar/ }).click();
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
    await expect.poll(() => engineState(other)).toBe('idle');
    const box = ui.getByLabel('Mensagem');
    await box.fill('Ainda estou aqui');
    await box.press('Enter');
    await expect(view.locator('[data-msg-id]', { hasText: 'Ainda estou aqui' }).first()).toBeVisible();
    await ui.screenshot({ path: join(ARTIFACTS, 'after-hang-up-and-send.png') });
  });
});

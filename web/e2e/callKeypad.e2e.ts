import { expect, test, type Page } from '@playwright/test';
import { DEVSERVER, signInAgent } from './chatSupport';

// The in-call keypad over the call panel in every call state and at the sizes people use: while it is open,
// every enabled button of the panel (its own keys too) is the element at its own centre, so a click meant for
// "Mesclar em conferência" never lands on a key.
test.describe.configure({ timeout: 120_000 });

const SIZES = [
  { width: 1024, height: 700 },
  { width: 1440, height: 900 },
  { width: 1920, height: 1080 },
];

const CALL = {
  callState: 'connected',
  remoteName: 'Mariana Albuquerque Figueiredo',
  remoteNumber: '5511987654321',
  queueLabel: 'Vendas',
  direction: 'inbound',
  held: false,
  transferMode: 'none',
  consultIntent: null,
  consultation: null,
  conferenceActive: false,
};
const consultation = (state: string) => ({
  state,
  remoteNumber: '1003',
  remoteName: '1003',
  startTime: null,
});

const STATES: { name: string; phone: Record<string, unknown> }[] = [
  { name: 'one call', phone: CALL },
  { name: 'held', phone: { ...CALL, held: true } },
  {
    name: 'supervised transfer, talking to the consulted party',
    phone: {
      ...CALL,
      held: true,
      transferMode: 'consulting',
      consultIntent: 'transfer',
      consultation: consultation('connected'),
    },
  },
  {
    name: 'supervised transfer, back with the first party',
    phone: {
      ...CALL,
      transferMode: 'consulting',
      consultIntent: 'transfer',
      consultation: consultation('connected'),
    },
  },
  {
    name: 'supervised transfer, still ringing',
    phone: {
      ...CALL,
      held: true,
      transferMode: 'consulting',
      consultIntent: 'transfer',
      consultation: consultation('calling'),
    },
  },
  {
    name: 'adding a participant',
    phone: {
      ...CALL,
      held: true,
      transferMode: 'consulting',
      consultIntent: 'conference',
      consultation: consultation('calling'),
    },
  },
];

/** Signs the agent in with the run's hook on the phone's store. */
async function signIn(page: Page, request: Parameters<typeof signInAgent>[1]) {
  await request.post(`${DEVSERVER}/__control/reset`);
  await page.addInitScript(() => {
    (window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true;
  });
  await signInAgent(page, request);
  await page.waitForFunction(() => !!(window as unknown as { __qlmPhone?: unknown }).__qlmPhone);
}

/** Sets the phone's state the call panel draws from; the start times are set here, in the page. */
const setPhone = (page: Page, state: Record<string, unknown>) =>
  page.evaluate((s) => {
    const phone = (window as unknown as { __qlmPhone: { store: { setState(s: object): void } } }).__qlmPhone;
    const c = s.consultation as Record<string, unknown> | null;
    phone.store.setState({
      ...s,
      callStartTime: new Date(Date.now() - 95_000),
      ...(c ? { consultation: { ...c, startTime: c.state === 'connected' ? new Date() : null } } : {}),
    });
  }, state);

/** Runs in the page: each enabled button of the call panel that is not the element at its own centre. */
function coveredButtons(): string[] {
  const panel = document.querySelector('[data-testid="active-call-panel"]');
  if (!panel) return ['no call panel'];
  const name = (el: Element | null) =>
    el
      ? (el.getAttribute('aria-label') ?? el.getAttribute('title') ?? el.textContent?.trim() ?? el.tagName)
      : 'nothing';
  const faults: string[] = [];
  for (const button of panel.querySelectorAll('button')) {
    if (button.disabled) continue;
    const r = button.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    if (!hit || !(hit === button || button.contains(hit))) {
      faults.push(`"${name(button)}" under ${name(hit?.closest('button') ?? hit)}`);
    }
  }
  return faults;
}

test('the open keypad covers no enabled control of the call panel, in every call state and size', async ({
  page,
  request,
}) => {
  await signIn(page, request);
  const panel = page.getByTestId('active-call-panel');
  const keypad = page.getByRole('dialog', { name: 'Teclado DTMF' });
  const keypadControl = panel.locator('[data-control="keypad"]');
  const faults: string[] = [];
  for (const size of SIZES) {
    await page.setViewportSize(size);
    for (const { name, phone } of STATES) {
      await setPhone(page, phone);
      await expect(panel).toBeVisible();
      await keypadControl.click();
      await expect(keypad).toBeVisible();
      // The keys too: a key cut off by the window's edge would be as unreachable as a covered button.
      await expect(keypad.getByRole('button', { name: '#', exact: true })).toBeVisible();
      const seen = await page.evaluate(coveredButtons);
      faults.push(...seen.map((f) => `${size.width}x${size.height}, ${name}: ${f}`));
      await page.screenshot({
        path: test.info().outputPath(`keypad-${size.width}x${size.height}-${name.replace(/\W+/g, '-')}.png`),
      });
      await keypadControl.click();
      await expect(keypad).toBeHidden();
    }
    // A conference hides the keypad and offers no way to open it.
    await setPhone(page, { ...CALL, conferenceActive: true, consultation: consultation('connected') });
    await expect(keypadControl).toBeDisabled();
    await expect(keypad).toHaveCount(0);
  }
  expect(faults).toEqual([]);
});

test('a click on "Mesclar em conferência" with the keypad open reaches the button, not a key', async ({
  page,
  request,
}) => {
  await signIn(page, request);
  await page.setViewportSize({ width: 1920, height: 1080 });
  await setPhone(page, STATES[2].phone);
  const panel = page.getByTestId('active-call-panel');
  await panel.locator('[data-control="keypad"]').click();
  await expect(page.getByRole('dialog', { name: 'Teclado DTMF' })).toBeVisible();
  const merge = panel.getByRole('button', { name: /Mesclar em conferência/ });
  const box = await merge.boundingBox();
  expect(box).not.toBeNull();
  // A real pointer press at the button's centre: whatever is drawn there gets it.
  await page.evaluate(() => {
    const w = window as unknown as { __pressed?: string };
    document.addEventListener(
      'mousedown',
      (e) => (w.__pressed = (e.target as Element).closest('button')?.textContent?.trim() ?? ''),
      { once: true, capture: true },
    );
  });
  await page.mouse.click(box!.x + box!.width / 2, box!.y + box!.height / 2);
  expect(await page.evaluate(() => (window as unknown as { __pressed?: string }).__pressed)).toContain(
    'Mesclar em conferência',
  );
  // The press outside the keypad closes it, and no tone went out.
  await expect(page.getByRole('dialog', { name: 'Teclado DTMF' })).toHaveCount(0);
  await panel.locator('[data-control="keypad"]').click();
  await expect(panel.locator('[data-dtmf-sent]')).toHaveText('Enviado: —');
});

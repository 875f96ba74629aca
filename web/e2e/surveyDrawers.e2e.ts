import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { DEVSERVER, control, feedSubscribed, signInSupervisor } from './supervisorSupport';

// The two detail drawers as the supervisor meets them, against the stand-in: a low-score survey answer in
// the latest answers and in the alert strip of the dashboards page, its voice comment and its notices; a
// chat session's conversation opened from a report row.

const LATEST_ANSWERS = {
  version: 1,
  active: 'd1',
  dashboards: [
    {
      id: 'd1',
      name: 'Pesquisas',
      root: {
        kind: 'leaf',
        id: 'n1',
        widget: {
          type: 'surveys',
          format: 'table',
          surveyBy: 'latest',
          queues: [],
          title: 'Últimas respostas',
        },
      },
    },
  ],
};

/** A finished call survey of Ana Souza's customer: NPS 2 and CSAT 1 (one notice each) and a voice comment. */
async function lowScoreRun(request: APIRequestContext, answers?: unknown[]) {
  return (await control(request, '/supervisor/survey-runs', {
    channel: 'voice',
    queue_number: '8001',
    agent_number: '2001',
    customer: 'Paula Reis',
    answers: answers ?? [
      { kind: 'nps', value: 2, question: 'Recomendaria a empresa?' },
      { kind: 'csat', value: 1, question: 'Satisfação com o atendimento' },
      {
        kind: 'voice',
        comment: 'Ninguém resolveu o meu problema.',
        audio_seconds: 4,
        question: 'Deixe um comentário',
      },
    ],
  })) as { run_id: number };
}

async function openDashboards(page: Page, request: APIRequestContext) {
  await signInSupervisor(page, request, '/supervisor/dashboard');
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeVisible({ timeout: 20_000 });
  await expect.poll(() => feedSubscribed(request), { timeout: 20_000 }).toBe(true);
}

const shot = (page: Page, name: string) => page.screenshot({ path: test.info().outputPath(`${name}.png`) });

test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

test('a low-score answer opens its run: the comment plays and both notices leave the alert strip', async ({
  page,
  request,
}) => {
  await control(request, '/supervisor/dashboards', { model: LATEST_ANSWERS });
  await openDashboards(page, request);
  const made = await lowScoreRun(request);
  const strip = page.getByTestId('survey-alert-strip');
  await expect(strip).toContainText('Nota baixa na pesquisa', { timeout: 20_000 });

  const row = page.locator(`tr[data-run="${made.run_id}"]`).first();
  await expect(row).toContainText('Ana Souza', { timeout: 30_000 });
  await expect(row).toContainText('Aviso');
  await row.click();
  const drawer = page.getByRole('dialog', { name: 'Paula Reis' });
  await expect(drawer).toContainText('Nota baixa: Recomendaria a empresa? — 2');
  await expect(drawer).toContainText('Nota baixa: Satisfação com o atendimento — 1');
  await expect(drawer).toContainText('Transcrição: Ninguém resolveu o meu problema.');
  await expect(drawer).toContainText('3 de 3');

  await drawer.getByRole('button', { name: 'Ouvir' }).click();
  const player = drawer.getByLabel('Comentário por voz');
  await expect(player).toHaveAttribute('src', /^blob:/);
  await expect
    .poll(() => player.evaluate((el: HTMLAudioElement) => !el.paused || el.currentTime > 0 || el.ended), {
      timeout: 20_000,
    })
    .toBe(true);
  await shot(page, 'survey-drawer-playing');

  const notices = drawer.locator('[data-alert-id]');
  await notices.first().getByRole('button', { name: 'Ciente' }).click();
  await expect(notices.first()).toContainText('Ciente: Carlos Pereira em');
  // One notice of the run is still open: the run stays in the strip.
  await expect(notices.nth(1).getByRole('button', { name: 'Ciente' })).toBeEnabled();
  await expect(strip).toContainText('Nota baixa na pesquisa');
  await notices.nth(1).getByRole('button', { name: 'Ciente' }).click();
  await expect(notices.nth(1)).toContainText('Ciente: Carlos Pereira em');
  await expect(strip).toHaveCount(0);
  await shot(page, 'survey-drawer-acknowledged');

  await drawer.getByRole('button', { name: 'Fechar' }).last().click();
  await expect(drawer).toBeHidden();
});

test('"Ver a resposta" in the alert strip opens the run, and "Ciente" takes it out of the strip', async ({
  page,
  request,
}) => {
  await openDashboards(page, request);
  await lowScoreRun(request, [{ kind: 'nps', value: 3, question: 'Recomendaria a empresa?' }]);
  const strip = page.getByTestId('survey-alert-strip');
  await expect(strip).toContainText('Suporte · Ana Souza · Ligação', { timeout: 20_000 });
  await shot(page, 'alert-strip');
  await strip.getByRole('button', { name: 'Ver a resposta' }).click();
  const drawer = page.getByRole('dialog', { name: 'Paula Reis' });
  await expect(drawer).toContainText('Nota baixa: Recomendaria a empresa? — 3');
  await expect(drawer).toContainText('Nenhum supervisor marcou ciente ainda · E-mail do aviso: enviado');
  await drawer.getByRole('button', { name: 'Ciente' }).click();
  await expect(drawer).toContainText('Ciente: Carlos Pereira em');
  await expect(strip).toHaveCount(0);
  await shot(page, 'alert-strip-acknowledged');
});

test('a chat session row opens its conversation: voice messages with their transcript and the media labels', async ({
  page,
  request,
}) => {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: 'carlos.pereira@demo.quilmo.test', password: 'Quilmo@2024', client_type: 'desktop' },
  });
  const token = (await login.json()).data.token as string;
  await page.addInitScript(
    ([server, t]) => {
      (window as unknown as { __QLM_HARNESS__: unknown }).__QLM_HARNESS__ = { server, token: t };
    },
    [DEVSERVER, token],
  );
  await page.setViewportSize({ width: 1280, height: 900 });
  const report = { type: 'chats', rowsBy: 'sessions', period: { kind: 'last7' } };
  await page.goto(`/dev/reports?report=${encodeURIComponent(JSON.stringify(report))}`);
  await expect(page.getByTestId('harness-ready')).toBeVisible({ timeout: 20_000 });
  await page.getByTestId('report-table').locator('tbody tr').first().click();
  const drawer = page.getByRole('dialog');
  const transcript = drawer.getByTestId('transcript');
  await expect(transcript).toContainText('Olá, preciso de ajuda com meu pedido.');
  await expect(transcript).toContainText('Mensagem de voz');
  await expect(transcript).toContainText('Meu pedido ainda não chegou,');
  await expect(transcript).toContainText('sem transcrição');
  await expect(transcript).toContainText('Documento · comprovante.pdf');
  const photo = transcript.locator('li', { hasText: 'Foto' });
  await expect(photo).toBeVisible();
  await expect(photo).not.toContainText('wamid');
  await expect(drawer).toContainText('Encerrado por');
  await page.screenshot({ path: test.info().outputPath('chat-session-drawer.png'), fullPage: true });
  await drawer.getByRole('button', { name: 'Fechar' }).last().click();
  await expect(drawer).toBeHidden();
});

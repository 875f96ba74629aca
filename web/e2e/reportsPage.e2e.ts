import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { CARLOS, DEVSERVER, agentToken, control, signInSupervisor } from './supervisorSupport';

// The supervisor's reports page against the stand-in: preset seeding, runs, the report actions, the
// e-mail schedule. Screens go to the test artifacts.

interface Saved {
  id: number;
  name: string;
  definition: Record<string, unknown>;
  schedule: { recipients: string[]; frequency: string } | null;
  deliveries: { manual: boolean }[];
}

async function saved(request: APIRequestContext): Promise<Saved[]> {
  const res = await request.get(`${DEVSERVER}/__control/reports/saved`);
  expect(res.ok()).toBe(true);
  return (await res.json()).data;
}

const supervisorToken = (request: APIRequestContext) => agentToken(request, CARLOS);

const shot = (page: Page, name: string) => page.screenshot({ path: test.info().outputPath(`${name}.png`) });

const list = (page: Page) => page.getByRole('navigation', { name: 'Relatórios salvos' });

// Seeding 33 reports and running them on a loaded machine takes longer than the default allows.
test.describe.configure({ timeout: 120_000 });

test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

test('a first visit seeds the presets; a second one creates nothing, even with every report deleted', async ({
  page,
  request,
}) => {
  await signInSupervisor(page, request, '/supervisor/history');
  const nav = list(page);
  // The base set, then the first report selected and run.
  await expect(nav.getByRole('button', { name: /Resumo das filas/ })).toHaveAttribute(
    'aria-current',
    'true',
    {
      timeout: 20_000,
    },
  );
  await expect(page.getByTestId('report-table')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByRole('heading', { level: 1, name: 'Resumo das filas' })).toBeVisible();
  // The feature sets under their own headings.
  for (const [group, name] of [
    ['tandu', 'Qualidade por agente'],
    ['chats', 'Filas de chat'],
    ['bots', 'Bots hoje'],
    ['surveys', 'NPS por fila'],
    ['wfm_blocked_calls', 'Ligações fora da jornada'],
  ]) {
    await expect(page.getByTestId(`report-group-${group}`).getByRole('button', { name })).toBeVisible({
      timeout: 20_000,
    });
  }
  await expect.poll(async () => (await saved(request)).length, { timeout: 20_000 }).toBe(33);
  const names = (await saved(request)).map((r) => r.name);
  expect(names.slice(0, 13)).toEqual([
    'Resumo das filas',
    'Filas dia a dia',
    'Tempo de espera por faixa',
    'TMA por fila, dia a dia',
    'Filas semana a semana',
    'Produtividade dos agentes',
    'Agentes por fila',
    'Jornada de ontem',
    'Ligações diretas dos agentes',
    'Pausas de ontem',
    'Abandonos no horário comercial',
    'Pausas por motivo',
    'Pausas da equipe na semana',
  ]);
  await shot(page, 'reports-seeded');

  // A second visit creates nothing, even after every report was deleted on the server.
  const token = await supervisorToken(request);
  for (const r of await saved(request)) {
    const res = await request.delete(`${DEVSERVER}/api/v1/portal/supervisor/reports/${r.id}`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    expect(res.ok()).toBe(true);
  }
  await page.goto('/supervisor/history');
  await expect(nav.getByText('Nenhum relatório salvo. Crie um em “Novo”.')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByText('Nenhum relatório', { exact: true })).toBeVisible();
  expect(await saved(request)).toEqual([]);
});

test('every creation refused: the list stays empty and the next visit seeds', async ({ page, request }) => {
  await control(request, '/reports/refuse-creates', { times: 1000 });
  await signInSupervisor(page, request, '/supervisor/history');
  await expect(list(page).getByText('Nenhum relatório salvo. Crie um em “Novo”.')).toBeVisible({
    timeout: 20_000,
  });
  // The feature sets try too, after the list loaded; wait until every one of the 33 creations was refused.
  await expect
    .poll(
      async () => {
        const res = await request.get(
          `${DEVSERVER}/__control/requests?path=/api/v1/portal/supervisor/reports`,
        );
        return ((await res.json()).data as { method: string }[]).filter((r) => r.method === 'POST').length;
      },
      { timeout: 20_000 },
    )
    .toBe(33);
  await control(request, '/reports/refuse-creates', { times: 0 });
  await page.goto('/supervisor/history');
  await expect(list(page).getByRole('button', { name: /Resumo das filas/ })).toBeVisible({ timeout: 20_000 });
  await expect.poll(async () => (await saved(request)).length, { timeout: 20_000 }).toBe(33);
});

test('duplicate, edit, run, download and schedule a report', async ({ page, request }) => {
  await signInSupervisor(page, request, '/supervisor/history');
  const nav = list(page);
  await nav.getByRole('button', { name: /Filas dia a dia/ }).click();
  await expect(page.getByText('Relatório pronto para executar')).toBeVisible();

  // The duplicate dialog refuses the unchanged name, then copies.
  await page.getByRole('button', { name: 'Duplicar', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Duplicar relatório' });
  await expect(dialog.locator('#dup-name')).toBeFocused();
  await dialog.getByRole('button', { name: 'Duplicar' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Já existe um relatório com esse nome.');
  await dialog.locator('#dup-name').fill('Filas da semana — cópia');
  await dialog.locator('#dup-name').press('Enter');
  await expect(page.getByTestId('reports-flash')).toHaveText('Relatório duplicado');
  await expect(page.getByRole('heading', { level: 1, name: 'Filas da semana — cópia' })).toBeVisible();
  await expect(nav.getByRole('button', { name: /Filas da semana — cópia/ })).toHaveAttribute(
    'aria-current',
    'true',
  );

  // Edited: one column out, one in, another period and chart; "Salvar e executar" stores and runs it.
  await page.getByRole('button', { name: 'Editar', exact: true }).click();
  await expect(page.getByTestId('report-editor')).toBeVisible();
  const columns = page.getByTestId('available-fields');
  await columns.getByRole('checkbox', { name: 'Taxa de abandono' }).click();
  await columns.getByRole('checkbox', { name: 'Abandonadas' }).click();
  await page
    .getByRole('radiogroup', { name: 'Período' })
    .getByRole('radio', { name: 'Últimos 30 dias' })
    .click();
  await page.getByRole('radiogroup', { name: 'Gráfico' }).getByRole('radio', { name: 'Colunas' }).click();
  await page.getByRole('button', { name: 'Salvar e executar' }).click();
  await expect(page.getByTestId('reports-flash')).toHaveText('Relatório salvo');
  await expect(page.getByTestId('report-table')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId('report-table').locator('thead')).toContainText('Abandonadas');
  await expect(page.getByTestId('report-table').locator('thead')).not.toContainText('Taxa de abandono');
  await expect(page.getByTestId('report-result').locator('svg').first()).toBeVisible();
  await expect(page.getByTestId('report-facts')).toContainText('Últimos 30 dias');
  await expect(nav.getByRole('button', { name: /Filas da semana — cópia/ })).toContainText('executado ');
  const edited = (await saved(request)).find((r) => r.name === 'Filas da semana — cópia');
  expect(edited?.definition).toMatchObject({
    period: { kind: 'last30' },
    chart: { kind: 'columns' },
    fields: ['received', 'answered', 'tme', 'tma', 'sl', 'abandoned'],
  });
  await shot(page, 'edited-report');

  // The three files as browser downloads (no desktop host here).
  for (const [item, ext] of [
    ['CSV', 'csv'],
    ['PDF', 'pdf'],
    ['HTML', 'html'],
  ]) {
    await page.getByRole('button', { name: 'Baixar' }).click();
    const waiting = page.waitForEvent('download');
    await page
      .getByRole('menu', { name: 'Baixar como' })
      .getByRole('menuitem', { name: new RegExp(`^${item}`) })
      .click();
    const dl = await waiting;
    expect(dl.suggestedFilename()).toMatch(
      new RegExp(`^filas-da-semana-copia_\\d{4}-\\d{2}-\\d{2}\\.${ext}$`),
    );
    const path = test.info().outputPath(dl.suggestedFilename());
    await dl.saveAs(path);
    const bytes = readFileSync(path);
    if (ext === 'csv') {
      expect(bytes.subarray(0, 3)).toEqual(Buffer.from([0xef, 0xbb, 0xbf]));
      expect(bytes.toString('utf8')).toContain('"Dia"');
    } else if (ext === 'pdf') {
      const check = spawnSync('qpdf', ['--check', path], { encoding: 'utf8' });
      expect(check.status, check.stdout + check.stderr).toBe(0);
      // The chart goes in as a picture.
      expect(bytes.toString('latin1')).toMatch(/\/Subtype\s*\/Image/);
      const text = spawnSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' }).stdout;
      expect(text).toContain('Abandonadas');
    } else {
      expect(bytes.toString('utf8')).toContain('Filas da semana — cópia');
      expect(bytes.toString('utf8')).toContain('<svg');
    }
  }

  // The e-mail schedule: pasted recipients, "Agendar", then "Enviar agora".
  await page.getByRole('button', { name: 'Enviar por e-mail' }).click();
  const sched = page.getByRole('dialog', { name: 'Enviar por e-mail' });
  await expect(sched.getByRole('radio', { name: 'Todo mês' })).toHaveAttribute('aria-checked', 'true');
  await expect(sched.getByText(/Os últimos 30 dias pegam pedaços de dois meses/)).toBeVisible();
  const field = sched.getByLabel('Adicionar destinatário');
  await field.focus();
  await page.evaluate(() => {
    const input = document.activeElement as HTMLInputElement;
    const data = new DataTransfer();
    data.setData('text/plain', 'Ana.Souza@Demo.Quilmo.test; gestao@empresa.com.br');
    input.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
    );
  });
  await expect(sched.getByRole('button', { name: 'Tirar ana.souza@demo.quilmo.test' })).toBeVisible();
  await expect(sched.getByText('Para (3 de 10)')).toBeVisible();
  await sched.getByRole('checkbox', { name: /CSV/ }).click();
  await expect(sched.getByTestId('schedule-summary')).toHaveText(
    'Todo dia 1 às 07:00, com os dados de últimos 30 dias, para 3 destinatários (PDF e CSV em anexo).',
  );
  await shot(page, 'schedule-dialog');
  await sched.getByRole('button', { name: 'Agendar' }).click();
  await expect(page.getByTestId('reports-flash')).toHaveText('Envio por e-mail agendado');
  await expect(sched).toBeHidden();
  const copy = (await saved(request)).find((r) => r.name === 'Filas da semana — cópia');
  expect(copy?.schedule?.recipients).toEqual([
    'carlos.pereira@demo.quilmo.test',
    'ana.souza@demo.quilmo.test',
    'gestao@empresa.com.br',
  ]);
  await expect(page.getByTestId('schedule-line')).toHaveText(
    'Enviado todo dia 1 às 07:00 por e-mail para 3 destinatários',
  );

  await page.getByRole('button', { name: 'Envio por e-mail' }).click();
  await expect(sched.getByRole('button', { name: 'Salvar' })).toBeEnabled();
  await sched.getByRole('button', { name: 'Enviar agora' }).click();
  await expect(sched.getByText('Enviado agora para 3 destinatários.')).toBeVisible();
  await expect(sched.getByTestId('schedule-deliveries').locator('li').first()).toContainText('enviado agora');
  await shot(page, 'schedule-sent');
  expect(
    (await saved(request)).find((r) => r.name === 'Filas da semana — cópia')?.deliveries[0]?.manual,
  ).toBe(true);
});

test('a 404 list names the server version; a failed re-run keeps the old result under the error', async ({
  page,
  request,
}) => {
  await control(request, '/fault', { path: '/api/v1/portal/supervisor/reports', method: 'GET', status: 404 });
  await signInSupervisor(page, request, '/supervisor/history');
  await expect(
    page.getByText('Os Relatórios Históricos precisam da atualização do servidor (API 2.36).'),
  ).toBeVisible({
    timeout: 20_000,
  });

  await page.goto('/supervisor/history');
  await expect(page.getByTestId('report-table')).toBeVisible({ timeout: 20_000 });
  const before = await page.getByTestId('report-table').innerText();
  await control(request, '/fault', {
    path: '/api/v1/portal/supervisor/reports/run',
    method: 'POST',
    status: 500,
  });
  await page.getByRole('button', { name: 'Executar de novo' }).click();
  await expect(
    page.getByRole('alert').filter({ hasText: 'Não foi possível executar o relatório. Tente de novo.' }),
  ).toBeVisible();
  expect(await page.getByTestId('report-table').innerText()).toBe(before);
  await shot(page, 'run-failed-old-result');
});

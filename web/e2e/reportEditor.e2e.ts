import { expect, test, type Locator, type Page } from '@playwright/test';

// The report editor on the browser harness, holding its draft as the reports page does, against the
// stand-in's scope and option lists.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;

interface ScopeAgent {
  agent_number: string;
  name: string;
  queues: string[];
}

async function signIn(): Promise<string> {
  const res = await fetch(`${DEVSERVER}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      email: 'carlos.pereira@demo.quilmo.test',
      password: 'Quilmo@2024',
      client_type: 'desktop',
    }),
  });
  return ((await res.json()) as { data: { token: string } }).data.token;
}

async function api<T>(token: string, path: string): Promise<T> {
  const res = await fetch(`${DEVSERVER}/api/v1/portal/supervisor${path}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  return ((await res.json()) as { data: T }).data;
}

async function openEditor(page: Page, token: string, report: Record<string, unknown> = {}) {
  await page.addInitScript(
    ([server, t]) => {
      (window as unknown as { __QLM_HARNESS__: unknown }).__QLM_HARNESS__ = { server, token: t };
    },
    [DEVSERVER, token],
  );
  await page.goto(`/dev/reports?editor=1&report=${encodeURIComponent(JSON.stringify(report))}`);
  await expect(page.getByTestId('report-editor')).toBeVisible();
}

const section = (page: Page, title: string) =>
  page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

/** The chip group under a filter label. */
const chipGroup = (page: Page, label: string) => page.getByRole('group', { name: label, exact: true });

async function chipTexts(group: Locator): Promise<string[]> {
  return (await group.getByRole('button').allInnerTexts()).map((t) => t.trim());
}

async function draftOf(page: Page): Promise<Record<string, unknown>> {
  return JSON.parse((await page.getByTestId('harness-draft').textContent()) ?? '{}') as Record<
    string,
    unknown
  >;
}

function isoDate(d: Date): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

test.beforeEach(async () => {
  test.setTimeout(120_000);
  await fetch(`${DEVSERVER}/__control/reset`, { method: 'POST' });
});

test('a supervisor builds a queues report by clicking and typing', async ({ page }) => {
  const token = await signIn();
  const scope = await api<{ agents: ScopeAgent[] }>(token, '/scope');
  await page.setViewportSize({ width: 1280, height: 900 });
  await openEditor(page, token, { type: 'agents', rowsBy: 'agent' });

  await page.getByRole('radio', { name: /^Filas/ }).click();
  await page
    .getByRole('radiogroup', { name: 'Linhas do relatório' })
    .getByRole('radio', { name: 'Por fila e dia' })
    .click();

  // Columns: drop two defaults, add one, then drag TME to the top by its grip.
  const columns = section(page, 'Colunas');
  await columns.getByRole('checkbox', { name: 'Abandonadas' }).click();
  await columns.getByRole('checkbox', { name: 'Média de conversa (TMA)' }).click();
  await columns.getByRole('checkbox', { name: 'Taxa de abandono' }).click();
  const chosen = page.getByTestId('chosen-fields');
  const rowOf = (label: string) => chosen.locator('[data-sort-row]').filter({ hasText: label });
  const grip = await rowOf('TME').getByTestId('column-grip').boundingBox();
  const first = await chosen.locator('[data-sort-row]').first().boundingBox();
  if (!grip || !first) throw new Error('no boxes');
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + grip.width / 2, first.y + 2, { steps: 8 });
  await page.mouse.up();
  await expect(chosen.locator('[data-sort-row]').first()).toContainText('TME');

  // Two sort criteria.
  await page.locator('#rep-sort-0').selectOption({ label: 'Fila' });
  await page.getByRole('button', { name: 'Adicionar critério' }).click();
  await page.locator('#rep-sort-1').selectOption({ label: 'Recebidas' });
  await expect(page.getByText('depois por')).toBeVisible();

  // A line chart of one metric: per-day rows take radio buttons.
  await page.getByRole('radiogroup', { name: 'Gráfico' }).getByRole('radio', { name: 'Linhas' }).click();
  await expect(
    page.getByRole('radiogroup', { name: 'Gráfico' }).getByRole('radio', { name: 'Barras' }),
  ).toHaveCount(0);
  await page
    .getByRole('radiogroup', { name: 'O que o gráfico mostra' })
    .getByRole('radio', { name: /^Atendidas/ })
    .click();

  await page.getByRole('radiogroup', { name: 'Período' }).getByRole('radio', { name: 'Datas fixas' }).click();
  await page
    .getByRole('radiogroup', { name: 'Horário' })
    .getByRole('radio', { name: 'Só um horário' })
    .click();
  await page.locator('#rep-hfrom').selectOption('23');
  await expect(page.locator('#rep-hto')).toHaveValue('24');
  await page.locator('#rep-hto').selectOption('12');
  await expect(page.locator('#rep-hfrom')).toHaveValue('11');
  const days = chipGroup(page, 'Dias da semana');
  for (const d of ['seg', 'dom', 'qua']) await days.getByRole('button', { name: d, exact: true }).click();

  const queues = chipGroup(page, 'Filas');
  await queues.getByRole('button', { name: 'Vendas', exact: true }).first().click();
  await page.locator('#rep-name').fill('Vendas por dia');

  const preview = page.getByRole('region', { name: 'Prévia do cabeçalho' });
  await expect(preview.locator('thead tr').first()).toHaveText(
    /Fila\s*Dia\s*Tempo de espera na fila\s*Chamadas/,
  );
  await expect(page.getByTestId('editor-summary')).toHaveText('Filas · 5 colunas · Datas fixas');

  const today = new Date();
  const weekAgo = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 6);
  const draft = await draftOf(page);
  expect(draft).toMatchObject({
    name: 'Vendas por dia',
    type: 'queues',
    rowsBy: 'queue_day',
    fields: ['tme', 'received', 'answered', 'sl', 'abandon_pct'],
    sort: [
      { key: 'queue', dir: 1 },
      { key: 'received', dir: -1 },
    ],
    chart: { kind: 'lines', metrics: ['answered'] },
    period: { kind: 'custom', from: isoDate(weekAgo), to: isoDate(today) },
    hours: { from: 11, to: 12 },
    weekdays: [1, 3, 0],
    agents: [],
  });
  const chosenQueues = draft.queues as string[];
  expect(chosenQueues).toHaveLength(1);

  // The form scrolls inside the window: one picture of its top, one of its end.
  await page.getByRole('radiogroup', { name: 'Tipo do relatório' }).scrollIntoViewIfNeeded();
  await page.screenshot({ path: test.info().outputPath('editor-queues-wide-top.png') });
  await page.locator('#rep-name').scrollIntoViewIfNeeded();
  await page.screenshot({ path: test.info().outputPath('editor-queues-wide.png'), fullPage: true });
  await page.setViewportSize({ width: 600, height: 900 });
  await expect(page.getByRole('heading', { name: 'Novo relatório' })).toBeHidden();
  await page.screenshot({ path: test.info().outputPath('editor-queues-compact.png'), fullPage: true });
  await page.setViewportSize({ width: 1280, height: 900 });

  // Switched to calls, the queue stays and only its agents are offered.
  await page.getByRole('radio', { name: /^Chamadas/ }).click();
  const calls = await draftOf(page);
  expect(calls).toMatchObject({
    type: 'calls',
    rowsBy: '',
    queues: chosenQueues,
    sort: [],
    hours: { from: 11, to: 12 },
  });
  const serving = scope.agents.filter((a) => a.queues.includes(chosenQueues[0])).map((a) => a.name);
  expect(serving.length).toBeGreaterThan(0);
  expect((await chipTexts(chipGroup(page, 'Agentes'))).slice(1)).toEqual(serving);
  await expect(chipGroup(page, 'Resultado')).toBeVisible();

  await page.getByRole('button', { name: 'Salvar e executar' }).click();
  await expect(page.getByTestId('harness-outcome')).toHaveText('Salvo: Vendas por dia');
});

test('the save check shows its text under the name and focuses it', async ({ page }) => {
  const token = await signIn();
  await openEditor(page, token);
  await page.getByRole('button', { name: 'Salvar e executar' }).click();
  await expect(page.getByRole('alert')).toHaveText('Dê um nome ao relatório para salvar.');
  await expect(page.locator('#rep-name')).toBeFocused();
  await page.locator('#rep-name').fill('x'.repeat(90));
  await expect(page.locator('#rep-name')).toHaveValue('x'.repeat(80));
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('Tandu filters come from the Tandu option lists', async ({ page }) => {
  const token = await signIn();
  const lists = await api<Record<string, { number: string; name: string }[]>>(token, '/tandu/options');
  await openEditor(page, token, { type: 'tandu', rowsBy: 'queue' });
  await expect(page.getByText('Os filtros só restringem as chamadas analisadas que você vê.')).toBeVisible();
  const text = (x: { number: string; name: string }) => (x.name ? `${x.number} - ${x.name}` : x.number);
  expect((await chipTexts(chipGroup(page, 'Filas'))).slice(1)).toEqual(lists.queues.map(text));
  expect((await chipTexts(chipGroup(page, 'Grupos de toque'))).slice(1)).toEqual(lists.ring_groups.map(text));
  await expect(chipGroup(page, 'Tipo de chamada')).toBeVisible();
  await chipGroup(page, 'Ramais')
    .getByRole('button', { name: text(lists.extensions[0]) })
    .click();
  expect((await draftOf(page)).extensions).toEqual([lists.extensions[0].number]);
  await page.screenshot({ path: test.info().outputPath('editor-tandu.png'), fullPage: true });
});

test('a failed survey list is logged, and the next surveys draft loads it', async ({ page }) => {
  const token = await signIn();
  const lists = await api<{ surveys: { flow_id: number; name: string }[] }>(token, '/surveys/options');
  await fetch(`${DEVSERVER}/__control/reports/fail-options`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ list: 'surveys', times: 1 }),
  });
  await openEditor(page, token);
  await page.getByRole('radio', { name: /^Pesquisas/ }).click();
  await expect(page.getByTestId('harness-logs')).toContainText(
    'supervisor_survey_options_failed {"status":503}',
  );
  await expect(chipGroup(page, 'Canal')).toBeVisible();
  await expect(page.getByText('Carregando as pesquisas e as perguntas…')).toHaveCount(0);
  await expect(chipGroup(page, 'Pesquisas')).toHaveCount(0);

  await page.getByRole('radio', { name: /^Filas/ }).click();
  await page.getByRole('radio', { name: /^Pesquisas/ }).click();
  const surveys = chipGroup(page, 'Pesquisas');
  await expect(surveys).toBeVisible();
  expect((await chipTexts(surveys)).slice(1)).toEqual(
    lists.surveys.map((s) => s.name || `Pesquisa ${s.flow_id}`),
  );
  await expect(chipGroup(page, 'Perguntas')).toBeVisible();

  // A chat queue narrows the agents to those serving it.
  const queueGroup = chipGroup(page, 'Filas');
  const chatChip = queueGroup.getByRole('button', { name: /\(chat\)$/ }).first();
  await chatChip.click();
  const draft = await draftOf(page);
  expect((draft.chatQueues as number[]).length).toBe(1);
  expect(draft.queues).toEqual([]);
  await page.screenshot({ path: test.info().outputPath('editor-surveys.png'), fullPage: true });
});

test('fixed dates that end before they start are said beside the fields, and kept as they are', async ({
  page,
}) => {
  const token = await signIn();
  const today = new Date();
  const day = (back: number) => new Date(today.getFullYear(), today.getMonth(), today.getDate() - back);
  const br = (d: Date) => isoDate(d).split('-').reverse().join('/');
  // A saved report may hold such a period: it opens with the hint, before any run or save.
  const inverted = { kind: 'custom', from: isoDate(day(2)), to: isoDate(day(5)) };
  await openEditor(page, token, { type: 'queues', rowsBy: 'queue', period: inverted });
  const hint = page.getByRole('status').filter({ hasText: 'é anterior à inicial' });
  await expect(hint).toHaveText(
    `A data final (${br(day(5))}) é anterior à inicial: o relatório vai cobrir só o dia ${br(day(2))}.`,
  );
  expect(await draftOf(page)).toMatchObject({ period: inverted });
  await hint.scrollIntoViewIfNeeded();
  await hint.locator('xpath=..').screenshot({ path: '../test-artifacts/report-editor/period-hint.png' });

  // An end after the start takes the hint away; a start moved past the end brings it back.
  await page.locator('#rep-to').fill(br(day(1)));
  await page.locator('#rep-to').press('Tab');
  await expect(hint).toHaveCount(0);
  await page.locator('#rep-from').fill(br(day(0)));
  await page.locator('#rep-from').press('Tab');
  await expect(page.getByRole('status').filter({ hasText: 'é anterior à inicial' })).toHaveText(
    `A data final (${br(day(1))}) é anterior à inicial: o relatório vai cobrir só o dia ${br(day(0))}.`,
  );
  expect(await draftOf(page)).toMatchObject({
    period: { kind: 'custom', from: isoDate(day(0)), to: isoDate(day(1)) },
  });
});

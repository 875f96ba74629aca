// @vitest-environment node
/**
 * Report runs and saved reports through the supervisor REST object against the stand-in server.
 */
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { signInDemo, startDevserver, type Devserver } from '../../test/devserver';
import { useSessionStore } from '../../session/sessionStore';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import { DEFAULT_CATALOG } from '../model/catalog';
import { fieldsForRows, makePreset, serializeReport, type ReportDefinition } from '../model/definition';
import { REPORT_TYPE_ORDER, ROWS_BY_OPTIONS, rowKeyColumns } from '../model/types';
import { buildRunQuery, resolvePeriod, runErrorText, saveErrorText, type ReportRunData } from './run';

const SUPERVISOR = 'carlos.pereira@demo.quilmo.test';
let dev: Devserver;

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());
beforeEach(async () => {
  await dev.control('/reset');
  const { token } = await signInDemo(dev, SUPERVISOR);
  useSessionStore.setState({ apiBaseUrl: dev.url, accessToken: token });
});

async function run(report: ReportDefinition): Promise<ReportRunData> {
  const answer = await supervisorApi.runReport(buildRunQuery(report, resolvePeriod(report.period)));
  expect(answer.success).toBe(true);
  return answer.data as ReportRunData;
}

const failure = async (p: Promise<unknown>) =>
  p.then(
    () => null,
    (e: unknown) => e,
  );

describe('runs', () => {
  it('gives every type and rows-by rows with the chosen fields and the row keys', async () => {
    for (const type of REPORT_TYPE_ORDER) {
      for (const [rowsBy] of ROWS_BY_OPTIONS[type].length ? ROWS_BY_OPTIONS[type] : [['']]) {
        const fields = fieldsForRows(DEFAULT_CATALOG, type, rowsBy).map((f) => f.key);
        const report = makePreset({ type, rowsBy, fields, period: { kind: 'last30' } });
        const data = await run(report);
        const where = `${type} by ${rowsBy || '(items)'}`;
        expect(data.rows.length, where).toBeGreaterThan(0);
        expect(data.days).toHaveLength(30);
        const row = data.rows[0];
        for (const key of report.fields) expect(key in row, `${where}: ${key}`).toBe(true);
        for (const [key] of rowKeyColumns(type, rowsBy)) {
          const members: Record<string, string> = { score: 'value_label' };
          expect((members[key] ?? key) in row, `${where}: key ${key}`).toBe(true);
        }
      }
    }
  }, 60_000);

  it('narrows rows and totals by a queue and sets truncated past the row cap', async () => {
    const all = await run(makePreset({ type: 'queues', rowsBy: 'queue' }));
    const one = await run(makePreset({ type: 'queues', rowsBy: 'queue', queues: ['8003'] }));
    expect(one.rows.map((r) => r.queue)).toEqual(['Retenção']);
    expect(one.totals?.received).toBe(one.rows[0].received);
    expect(Number(one.totals?.received)).toBeLessThan(Number(all.totals?.received));
    await dev.control('/reports/settings', { row_cap: 3 });
    const capped = await run(makePreset({ type: 'calls', rowsBy: '' }));
    expect([capped.rows.length, capped.truncated]).toEqual([3, true]);
  });

  it('drops hours and weekdays outside the windows', async () => {
    const rows = (
      await run(
        makePreset({
          type: 'calls',
          rowsBy: '',
          period: { kind: 'last30' },
          hours: { from: 14, to: 15 },
          weekdays: [2, 4],
        }),
      )
    ).rows;
    expect(rows.length).toBeGreaterThan(0);
    for (const r of rows) {
      const text = String(r.entered_at);
      expect(text.slice(11, 13)).toBe('14');
      const [y, m, d] = text.slice(0, 10).split('-').map(Number);
      expect([2, 4]).toContain(new Date(y, m - 1, d).getDay());
    }
  });

  it('hands back new service-level settings and bands', async () => {
    await dev.control('/reports/settings', {
      sla: { formula: 'exclude_short_abandons', answer_target_sec: 30, abandon_target_sec: 5 },
      wait_bands: [20, 40, 90, 180],
    });
    const data = await run(makePreset({}));
    expect(data.sla).toEqual({
      formula: 'exclude_short_abandons',
      answer_target_sec: 30,
      abandon_target_sec: 5,
    });
    expect(data.wait_bands).toEqual([20, 40, 90, 180]);
  });

  it('turns scope refusals into their texts', async () => {
    expect(
      runErrorText(
        await failure(
          supervisorApi.runReport(
            buildRunQuery(makePreset({ queues: ['8004'] }), resolvePeriod({ kind: 'today' })),
          ),
        ),
      ),
    ).toMatch(/Edite o relatório e escolha filas e agentes que você pode ver\.$/);
    await dev.control('/reports/scope', { surveys: false, views: ['dashboard', 'history'] });
    const survey = makePreset({ type: 'surveys', rowsBy: 'queue' });
    expect(
      runErrorText(
        await failure(supervisorApi.runReport(buildRunQuery(survey, resolvePeriod(survey.period)))),
      ),
    ).toBe('Pesquisa de satisfação não liberada para o seu usuário');
    const tandu = makePreset({ type: 'tandu', rowsBy: 'subject' });
    expect(
      runErrorText(await failure(supervisorApi.runReport(buildRunQuery(tandu, resolvePeriod(tandu.period))))),
    ).toBe('Tandu não liberado para o seu usuário');
  });
});

describe('saved reports', () => {
  it('creates, lists, refuses a taken name, updates and deletes', async () => {
    const report = makePreset({ name: 'Filas da semana' });
    const created = await supervisorApi.createReport(report.name, serializeReport(report, DEFAULT_CATALOG));
    const id = (created.data as { id: number }).id;
    await supervisorApi.createReport('Outro', serializeReport(report));
    expect(
      saveErrorText(await failure(supervisorApi.createReport(' FILAS da semana ', serializeReport(report)))),
    ).toBe('Já existe um relatório com esse nome.');
    await supervisorApi.updateReport(
      id,
      'Filas da semana',
      serializeReport({ ...report, fields: ['answered'] }),
    );
    const list = (await supervisorApi.listReports()).data as {
      id: number;
      name: string;
      definition: { fields: string[] };
    }[];
    expect(list.map((x) => [x.name, x.definition.fields])).toEqual([
      ['Filas da semana', ['answered']],
      ['Outro', report.fields],
    ]);
    await supervisorApi.deleteReport(id);
    expect(saveErrorText(await failure(supervisorApi.updateReport(id, 'x', serializeReport(report))))).toBe(
      'Este relatório não existe mais (foi excluído em outro computador).',
    );
    const gone = (await failure(supervisorApi.deleteReport(id))) as { status?: number };
    expect(gone.status).toBe(404);
  });

  it('reads the option lists', async () => {
    const tandu = (await supervisorApi.tanduOptions()).data as Record<string, unknown[]>;
    expect(Object.keys(tandu)).toEqual(['queues', 'ring_groups', 'extensions', 'agents']);
    const surveys = (await supervisorApi.surveyOptions()).data as Record<string, unknown[]>;
    expect(surveys.questions.length).toBeGreaterThan(0);
  });
});

// The reports page's rules that need no screen: list order, the catalogue inputs a run brings, the example
// result for the editor, the draft check, the name maps and the numbering of overlapping runs.
import { DEFAULT_WAIT_BANDS, type CatalogInput } from '../model/catalog';
import type { ReportDefinition } from '../model/definition';
import { REPORT_TYPE_ORDER, hasMetricChart } from '../model/types';
import { PREVIEW_KEY, type ReportResult, type ReportRunData } from '../run/run';

export interface PageCatalogInputs extends CatalogInput {
  sla: ReportRunData['sla'] | null;
  bands: number[];
}

export const INITIAL_CATALOG_INPUTS: PageCatalogInputs = { sla: null, bands: DEFAULT_WAIT_BANDS };

export function orderByType(list: ReportDefinition[]): ReportDefinition[] {
  const out: ReportDefinition[] = [];
  for (const type of REPORT_TYPE_ORDER) for (const r of list) if (r.type === type) out.push(r);
  return out;
}

export function resultKey(report: Pick<ReportDefinition, 'id'>): string {
  return String(report.id);
}

/** The very same record when nothing changed, so the catalogue built from it is not rebuilt. */
export function nextCatalogInputs(current: PageCatalogInputs, data: ReportRunData): PageCatalogInputs {
  const given = data.wait_bands;
  const bands =
    Array.isArray(given) && given.length === 4 && given.every((b) => typeof b === 'number')
      ? (given as number[])
      : DEFAULT_WAIT_BANDS;
  const sla = data.sla ?? null;
  if (JSON.stringify(sla) === JSON.stringify(current.sla) && bands.join(',') === current.bands.join(','))
    return current;
  return { sla, bands };
}

export function exampleResult(
  draft: ReportDefinition | null,
  results: Record<string, ReportResult>,
): ReportResult | null {
  if (!draft) return null;
  const fits = (r: ReportResult | undefined) =>
    !!r && r.report.type === draft.type && r.report.rowsBy === draft.rowsBy;
  const own = results[String(draft.id)];
  if (fits(own)) return own;
  const preview = results[PREVIEW_KEY];
  if (fits(preview)) return preview;
  const saved = Object.keys(results)
    .filter((k) => k !== PREVIEW_KEY && /^\d+$/.test(k))
    .map(Number)
    .sort((a, b) => a - b);
  for (const id of saved) if (fits(results[String(id)])) return results[String(id)];
  return null;
}

export function isNameTaken(name: string, reports: ReportDefinition[], exceptId: number | null): boolean {
  const wanted = name.trim().toLowerCase();
  return reports.some((r) => r.id !== exceptId && r.name.trim().toLowerCase() === wanted);
}

/** The first failing test of the draft, or "" when it may run (and, with `forSave`, be saved). */
export function checkDraft(
  draft: ReportDefinition,
  forSave: boolean,
  reports: ReportDefinition[],
  isNew: boolean,
): string {
  if (draft.fields.length === 0) return 'Escolha ao menos uma coluna.';
  if (hasMetricChart(draft.type) && draft.chart.kind !== 'none' && draft.chart.metrics.length === 0)
    return 'Escolha o que o gráfico mostra, ou deixe sem gráfico.';
  if (!forSave) return '';
  if (!draft.name.trim()) return 'Dê um nome ao relatório para salvar.';
  if (isNameTaken(draft.name, reports, isNew ? null : draft.id))
    return 'Já existe um relatório com esse nome.';
  return '';
}

export function pauseReasonChoices(
  scopeReasons: { name: string }[],
  results: Record<string, ReportResult>,
): string[] {
  const names = new Set<string>();
  for (const r of scopeReasons) if (r.name) names.add(r.name);
  for (const result of Object.values(results))
    for (const p of result.data.pauses ?? []) if (p.reason) names.add(p.reason);
  const collator = new Intl.Collator('pt-BR');
  return [...names].sort(collator.compare);
}

export function nameMap<T>(
  list: T[],
  key: (item: T) => string,
  name: (item: T) => string,
): Record<string, string> {
  const out: Record<string, string> = {};
  for (const item of list) out[key(item)] = name(item);
  return out;
}

/**
 * Runs of one key may overlap (a save while its report still runs). Each start takes the next number of
 * its key; only the latest number may store its answer, its error or end the running flag.
 */
export function createRunNumbers() {
  const latest = new Map<string, number>();
  return {
    start(key: string): number {
      const n = (latest.get(key) ?? 0) + 1;
      latest.set(key, n);
      return n;
    },
    isLatest(key: string, n: number): boolean {
      return latest.get(key) === n;
    },
  };
}

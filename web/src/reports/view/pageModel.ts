// The reports page's rules that need no screen: list order, the catalogue inputs a run brings, the name
// maps, the duplicate's name test and the numbering of overlapping runs.
import { DEFAULT_WAIT_BANDS, type CatalogInput } from '../model/catalog';
import type { ReportDefinition } from '../model/definition';
import { REPORT_TYPE_ORDER } from '../model/types';
import type { ReportRunData } from '../run/run';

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

export function isNameTaken(name: string, reports: ReportDefinition[], exceptId: number | null): boolean {
  const wanted = name.trim().toLowerCase();
  return reports.some((r) => r.id !== exceptId && r.name.trim().toLowerCase() === wanted);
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

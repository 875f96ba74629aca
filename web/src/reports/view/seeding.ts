// Creating the preset reports on the server once per user, server and SIP domain on this machine, and
// upgrading stored copies of earlier survey presets. A flag is kept in local storage per set; it is set
// only once the set has really reached the server (a report created, or one of its types found), so an
// outage during the first visit leaves the set to be tried again at the next one.
import type { RestEnvelope } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { DEFAULT_WAIT_BANDS, buildReportCatalog } from '../model/catalog';
import { serializeReport, type ReportDefinition } from '../model/definition';
import {
  basePresets,
  botPresets,
  chatPresets,
  surveyPresets,
  tanduPresets,
  upgradeSurveyPreset,
  wfmPresets,
} from '../model/presets';
import type { ReportType } from '../model/types';

export interface SeedApi {
  createReport(name: string, definition: unknown): Promise<RestEnvelope>;
  updateReport(id: number, name: string, definition: unknown): Promise<RestEnvelope>;
}

export interface FlagStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function seededFlagKey(suffix = ''): string {
  const s = useSessionStore.getState();
  return `quilmo-reports${suffix}-seeded:${s.apiBaseUrl}|${s.userEmail}|${s.sipDomain ?? ''}`;
}

/** The browser's local storage, or none where even reaching it throws (storage switched off). */
export function browserStorage(): FlagStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function isSeeded(key: string, storage: FlagStorage | null = browserStorage()): boolean {
  try {
    return storage?.getItem(key) === '1';
  } catch {
    return false;
  }
}

export function markSeeded(key: string, storage: FlagStorage | null = browserStorage()): void {
  try {
    storage?.setItem(key, '1');
  } catch {
    // A storage that refuses the write only means the set is looked at again next time.
  }
}

export interface SeedFlags {
  has(suffix: string): boolean;
  set(suffix: string): void;
}

export function storageFlags(storage: FlagStorage | null = browserStorage()): SeedFlags {
  return {
    has: (suffix) => isSeeded(seededFlagKey(suffix), storage),
    set: (suffix) => markSeeded(seededFlagKey(suffix), storage),
  };
}

/** A fresh default catalogue, so seeded layouts never depend on the settings of the last run. */
function storedForm(report: ReportDefinition) {
  return serializeReport(report, buildReportCatalog({ sla: null, bands: DEFAULT_WAIT_BANDS }));
}

function savedFrom(preset: ReportDefinition, answer: RestEnvelope): ReportDefinition | null {
  const data = answer?.data as { id?: unknown; name?: unknown } | undefined;
  if (!data || typeof data.id !== 'number') return null;
  return { ...preset, id: data.id, name: typeof data.name === 'string' ? data.name : preset.name };
}

/** One creation at a time, in preset order; a refused preset is skipped and the next follows. */
export async function createPresetSet(
  presets: ReportDefinition[],
  api: SeedApi,
): Promise<ReportDefinition[]> {
  const kept: ReportDefinition[] = [];
  for (const preset of presets) {
    try {
      const saved = savedFrom(preset, await api.createReport(preset.name, storedForm(preset)));
      if (saved) kept.push(saved);
    } catch {
      // skipped without a message
    }
  }
  return kept;
}

export const SURVEY_UPGRADE_SUFFIX = '-surveys-v2';
export const BASE_SUFFIX = '';

/** Replaces stored earlier survey presets by their current version; the flag waits for a clean pass. */
export async function upgradeSurveyPresets(
  list: ReportDefinition[],
  api: SeedApi,
  flags: SeedFlags,
): Promise<ReportDefinition[]> {
  if (flags.has(SURVEY_UPGRADE_SUFFIX)) return list;
  let failed = false;
  const next = await Promise.all(
    list.map(async (report) => {
      const upgraded = upgradeSurveyPreset(report);
      if (!upgraded) return report;
      try {
        const answer = await api.updateReport(report.id, report.name, storedForm(upgraded));
        if (answer?.data) return upgraded;
      } catch {
        // counted as failed below
      }
      failed = true;
      return report;
    }),
  );
  if (!failed) flags.set(SURVEY_UPGRADE_SUFFIX);
  return next;
}

/** The base set for an empty list, once; the flag is set only when the server took at least one. */
export async function seedBaseSet(
  list: ReportDefinition[],
  api: SeedApi,
  flags: SeedFlags,
): Promise<ReportDefinition[]> {
  if (list.length > 0 || flags.has(BASE_SUFFIX)) return list;
  const created = await createPresetSet(basePresets(), api);
  if (created.length > 0) flags.set(BASE_SUFFIX);
  return created;
}

export type FeatureSetKey = 'tandu' | 'chats' | 'bots' | 'surveys' | 'wfm';

export interface FeatureSet {
  key: FeatureSetKey;
  presets: () => ReportDefinition[];
  types: ReportType[];
  suffix: string;
}

export const FEATURE_SETS: FeatureSet[] = [
  { key: 'tandu', presets: tanduPresets, types: ['tandu'], suffix: '-tandu' },
  { key: 'chats', presets: chatPresets, types: ['chats'], suffix: '-chats' },
  { key: 'bots', presets: botPresets, types: ['bots'], suffix: '-bots' },
  { key: 'surveys', presets: surveyPresets, types: ['surveys'], suffix: '-surveys' },
  { key: 'wfm', presets: wfmPresets, types: ['adherence', 'wfm_blocked_calls'], suffix: '-wfm' },
];

export type FeatureSetLook = 'skip' | 'exists' | 'create';

/** What one look at a feature set decides; the caller marks it started before creating. */
export function lookAtFeatureSet(
  set: FeatureSet,
  enabled: boolean,
  ready: boolean,
  started: boolean,
  reports: ReportDefinition[],
  flags: SeedFlags,
): FeatureSetLook {
  if (!enabled || !ready || started || flags.has(set.suffix)) return 'skip';
  if (reports.some((r) => set.types.includes(r.type))) return 'exists';
  return 'create';
}

/** Creates a feature set; its flag is set only when the server took at least one of its reports. */
export async function seedFeatureSet(
  set: FeatureSet,
  api: SeedApi,
  flags: SeedFlags,
): Promise<ReportDefinition[]> {
  const created = await createPresetSet(set.presets(), api);
  if (created.length > 0) flags.set(set.suffix);
  return created;
}

import { beforeEach, describe, expect, it } from 'vitest';
import type { RestEnvelope } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { legacySurveyPresets, surveyPresets } from '../model/presets';
import { basePresets } from '../model/presets';
import type { ReportDefinition } from '../model/definition';
import {
  FEATURE_SETS,
  createPresetSet,
  isSeeded,
  lookAtFeatureSet,
  markSeeded,
  seedBaseSet,
  seedFeatureSet,
  seededFlagKey,
  storageFlags,
  upgradeSurveyPresets,
  type FlagStorage,
  type SeedApi,
} from './seeding';

class MemoryStorage implements FlagStorage {
  items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

const throwing: FlagStorage = {
  getItem: () => {
    throw new Error('denied');
  },
  setItem: () => {
    throw new Error('quota');
  },
};

/** A server that takes creations unless `refuse` says no, numbering them from 100. */
function fakeServer(refuse: (name: string, n: number) => boolean | 'no-data' = () => false) {
  const calls: { op: string; name: string; definition: unknown }[] = [];
  let next = 100;
  const api: SeedApi = {
    async createReport(name, definition) {
      calls.push({ op: 'create', name, definition });
      const verdict = refuse(name, calls.length);
      if (verdict === 'no-data') return { success: true } as RestEnvelope;
      if (verdict) throw new Error('refused');
      return { success: true, data: { id: next++, name: `${name}` } };
    },
    async updateReport(id, name, definition) {
      calls.push({ op: `update ${id}`, name, definition });
      if (refuse(name, calls.length)) throw new Error('refused');
      return { success: true, data: { id, name } };
    },
  };
  return { api, calls };
}

beforeEach(() => {
  useSessionStore.setState({ apiBaseUrl: 'https://cc.example', userEmail: 'sup@x.com', sipDomain: 'sip.x' });
});

describe('seeding flags', () => {
  it('are keyed by server, user and SIP domain', () => {
    expect(seededFlagKey()).toBe('quilmo-reports-seeded:https://cc.example|sup@x.com|sip.x');
    useSessionStore.setState({ sipDomain: '' });
    expect(seededFlagKey('-tandu')).toBe('quilmo-reports-tandu-seeded:https://cc.example|sup@x.com|');
  });

  it('count only "1"; a storage that throws reads as unset and ignores writes', () => {
    const storage = new MemoryStorage();
    storage.setItem('k', 'true');
    expect(isSeeded('k', storage)).toBe(false);
    markSeeded('k', storage);
    expect(isSeeded('k', storage)).toBe(true);
    expect(isSeeded('k', throwing)).toBe(false);
    expect(() => markSeeded('k', throwing)).not.toThrow();
    expect(isSeeded('k', null)).toBe(false);
  });
});

describe('createPresetSet', () => {
  it('creates one after another in order, skipping refused ones and answers without data', async () => {
    const { api, calls } = fakeServer((name) =>
      name === 'Filas dia a dia' ? true : name === 'Agentes por fila' ? 'no-data' : false,
    );
    let inFlight = 0;
    let most = 0;
    const counting: SeedApi = {
      ...api,
      createReport: async (name, def) => {
        inFlight += 1;
        most = Math.max(most, inFlight);
        try {
          return await api.createReport(name, def);
        } finally {
          inFlight -= 1;
        }
      },
    };
    const kept = await createPresetSet(basePresets(), counting);
    expect(most).toBe(1);
    expect(calls.map((c) => c.name)).toEqual(basePresets().map((p) => p.name));
    expect(kept.map((r) => r.name)).toEqual(
      basePresets()
        .map((p) => p.name)
        .filter((n) => n !== 'Filas dia a dia' && n !== 'Agentes por fila'),
    );
    expect(kept[0].id).toBe(100);
    // Stored with the layout of the default catalogue.
    expect((calls[0].definition as { layout?: { fields: unknown[] } }).layout?.fields.length).toBeGreaterThan(
      0,
    );
  });
});

describe('the base set and the feature sets', () => {
  it('an empty list gets the base set once; a list with reports, or a set flag, gets nothing', async () => {
    const storage = new MemoryStorage();
    const flags = storageFlags(storage);
    const { api, calls } = fakeServer();
    const first = await seedBaseSet([], api, flags);
    expect(first).toHaveLength(13);
    expect(await seedBaseSet([], api, flags)).toEqual([]);
    const again = fakeServer();
    expect(await seedBaseSet(first, again.api, storageFlags(new MemoryStorage()))).toBe(first);
    expect(again.calls).toEqual([]);
    expect(calls).toHaveLength(13);
  });

  it('an outage that refuses every creation leaves the flag unset, so the next visit seeds', async () => {
    const storage = new MemoryStorage();
    const down = fakeServer(() => true);
    expect(await seedBaseSet([], down.api, storageFlags(storage))).toEqual([]);
    expect(isSeeded(seededFlagKey(), storage)).toBe(false);
    const up = fakeServer();
    expect(await seedBaseSet([], up.api, storageFlags(storage))).toHaveLength(13);
    expect(isSeeded(seededFlagKey(), storage)).toBe(true);
  });

  it('a storage that throws still seeds, and is simply asked again next time', async () => {
    const { api } = fakeServer();
    expect(await seedBaseSet([], api, storageFlags(throwing))).toHaveLength(13);
  });

  const report = (type: ReportDefinition['type']) => ({ ...basePresets()[0], id: 1, type });
  const set = (key: string) => FEATURE_SETS.find((s) => s.key === key)!;

  it.each([
    ['switch off', 'tandu', false, true, false, [], 'skip'],
    ['first load not done', 'tandu', true, false, false, [], 'skip'],
    ['already started', 'tandu', true, true, true, [], 'skip'],
    ['a report of its type exists', 'tandu', true, true, false, [report('tandu')], 'exists'],
    ['adherence counts for the workforce set', 'wfm', true, true, false, [report('adherence')], 'exists'],
    ['blocked calls count too', 'wfm', true, true, false, [report('wfm_blocked_calls')], 'exists'],
    ['another type does not', 'chats', true, true, false, [report('bots')], 'create'],
  ] as const)('a look: %s', (_, key, enabled, ready, started, reports, look) => {
    expect(
      lookAtFeatureSet(set(key), enabled, ready, started, [...reports], storageFlags(new MemoryStorage())),
    ).toBe(look);
  });

  it('a feature set with its flag set is skipped; its flag is set only when a report was created', async () => {
    const storage = new MemoryStorage();
    const flags = storageFlags(storage);
    const down = fakeServer(() => true);
    expect(await seedFeatureSet(set('bots'), down.api, flags)).toEqual([]);
    expect(lookAtFeatureSet(set('bots'), true, true, false, [], flags)).toBe('create');
    const up = fakeServer();
    expect((await seedFeatureSet(set('bots'), up.api, flags)).map((r) => r.type)).toEqual([
      'bots',
      'bots',
      'bots',
    ]);
    expect(lookAtFeatureSet(set('bots'), true, true, false, [], flags)).toBe('skip');
  });
});

describe('the survey preset upgrade', () => {
  const legacy = () => legacySurveyPresets().map((p, i) => ({ ...p, id: 10 + i }));

  it('stores each unchanged earlier preset anew and sets its flag after a clean pass', async () => {
    const storage = new MemoryStorage();
    const flags = storageFlags(storage);
    const other = { ...surveyPresets()[2], id: 30 };
    const { api, calls } = fakeServer();
    const list = await upgradeSurveyPresets([...legacy(), other], api, flags);
    expect(calls.map((c) => c.op)).toEqual(['update 10', 'update 11']);
    expect(list.map((r) => [r.id, r.name])).toEqual([
      [10, 'NPS por fila'],
      [11, 'NPS por agente'],
      [30, 'Pesquisas dia a dia'],
    ]);
    expect(list[0].fields).toEqual(surveyPresets()[0].fields);
    expect(isSeeded(seededFlagKey('-surveys-v2'), storage)).toBe(true);
    const later = fakeServer();
    expect(await upgradeSurveyPresets(legacy(), later.api, flags)).toEqual(legacy());
    expect(later.calls).toEqual([]);
  });

  it('a failed upgrade keeps the report as it was and leaves the flag for the next visit', async () => {
    const storage = new MemoryStorage();
    const { api } = fakeServer((name) => name === 'NPS por agente');
    const list = await upgradeSurveyPresets(legacy(), api, storageFlags(storage));
    expect(list[0].fields).toEqual(surveyPresets()[0].fields);
    expect(list[1]).toEqual(legacy()[1]);
    expect(isSeeded(seededFlagKey('-surveys-v2'), storage)).toBe(false);
    // Next visit: only the one left is upgraded.
    const retry = fakeServer();
    await upgradeSurveyPresets(list, retry.api, storageFlags(storage));
    expect(retry.calls.map((c) => c.op)).toEqual(['update 11']);
    expect(isSeeded(seededFlagKey('-surveys-v2'), storage)).toBe(true);
  });

  it('an empty list sets the flag at once', async () => {
    const storage = new MemoryStorage();
    await upgradeSurveyPresets([], fakeServer().api, storageFlags(storage));
    expect(isSeeded(seededFlagKey('-surveys-v2'), storage)).toBe(true);
  });
});

/**
 * The ready-made reports of each feature the supervisor's scope or the tenant switches on:
 * each set is looked at again whenever its switch or the list changes, and created on the server once,
 * when the list is loaded and the set is neither there nor remembered as made before.
 */
import { useEffect, useRef } from 'react';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import type { ReportDefinition } from '../model/definition';
import {
  FEATURE_SETS,
  lookAtFeatureSet,
  seedFeatureSet,
  type FeatureSetKey,
  type SeedApi,
  type SeedFlags,
} from './seeding';

export const seedApi: SeedApi = {
  createReport: (name, definition) => supervisorApi.createReport(name, definition),
  updateReport: (id, name, definition) => supervisorApi.updateReport(id, name, definition),
};

/** `ready`: the list has loaded; `onCreated`: the reports a set made, once made. */
export function useFeatureSetSeeding(
  switches: Record<FeatureSetKey, boolean>,
  ready: boolean,
  reports: ReportDefinition[],
  flags: SeedFlags,
  onCreated: (created: ReportDefinition[]) => void,
): void {
  const startedSets = useRef(new Set<FeatureSetKey>());
  useEffect(() => {
    for (const set of FEATURE_SETS) {
      const look = lookAtFeatureSet(
        set,
        switches[set.key],
        ready,
        startedSets.current.has(set.key),
        reports,
        flags,
      );
      if (look === 'exists') flags.set(set.suffix);
      if (look !== 'create') continue;
      startedSets.current.add(set.key);
      void seedFeatureSet(set, seedApi, flags).then((created) => {
        if (created.length > 0) onCreated(created);
      });
    }
    // The switches by value: the record is made anew at each render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [switches.tandu, switches.chats, switches.bots, switches.surveys, switches.wfm, ready, reports, flags]);
}

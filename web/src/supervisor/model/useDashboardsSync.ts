/**
 * Mirrors the user's dashboards document on the server while the dashboards page is open: one read at
 * the start (the server copy replaces a local copy nobody touched), then debounced writes of the whole
 * document, one at a time so an older document can never land after a newer one.
 */
import { useEffect } from 'react';
import { HttpError } from '../../session/apiClient';
import { appLog } from '../../core/log/appLog';
import { supervisorApi } from '../data/supervisorApi';
import { isValidDashboardsModel } from './dashboardModel';
import { useDashboardsStore } from './dashboardsStore';

export const SAVE_DEBOUNCE_MS = 1_500;
export const SYNC_RETRY_MS = 30_000;

const statusOf = (e: unknown) => (e instanceof HttpError && e.status ? e.status : null);

export function startDashboardsSync(userKey: string): () => void {
  const store = useDashboardsStore;
  let alive = true;
  let loaded = false;
  let disabled = false;
  let lastSaved = '';
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let loadTimer: ReturnType<typeof setTimeout> | null = null;
  let writing = false;
  let writeAgain = false;
  let applyingServer = false;
  const snapshot = JSON.stringify(store.getState().byUser[userKey] ?? null);

  const clearSave = () => {
    if (saveTimer) clearTimeout(saveTimer);
    saveTimer = null;
  };

  const saveStep = async (): Promise<void> => {
    clearSave();
    if (disabled) return;
    if (writing) {
      writeAgain = true;
      return;
    }
    const model = store.getState().byUser[userKey];
    if (!isValidDashboardsModel(model)) return;
    const text = JSON.stringify(model);
    if (text === lastSaved) {
      store.getState().setUnsaved(userKey, false);
      return;
    }
    writing = true;
    try {
      await supervisorApi.saveDashboards(model);
      lastSaved = text;
      if (JSON.stringify(store.getState().byUser[userKey] ?? null) === text) {
        store.getState().setUnsaved(userKey, false);
      }
    } catch (e) {
      const status = statusOf(e);
      if (status === 404) {
        disabled = true;
      } else {
        appLog.warn('dashboard_save_failed', { status });
        if (alive && !writeAgain) saveTimer = setTimeout(() => void saveStep(), SYNC_RETRY_MS);
      }
    } finally {
      writing = false;
    }
    if (writeAgain) {
      writeAgain = false;
      await saveStep();
    }
  };

  const read = async () => {
    loadTimer = null;
    try {
      const answer = await supervisorApi.dashboards();
      if (!alive) return;
      const server = answer?.data?.model;
      const state = store.getState();
      const unchanged = JSON.stringify(state.byUser[userKey] ?? null) === snapshot && !state.unsaved[userKey];
      const valid = isValidDashboardsModel(server);
      if (valid) lastSaved = JSON.stringify(server);
      loaded = true;
      if (valid && unchanged) {
        applyingServer = true;
        state.save(userKey, server);
        applyingServer = false;
        appLog.info('dashboard_loaded_from_server', { tabs: server.dashboards.length });
      } else {
        await saveStep();
      }
    } catch (e) {
      if (!alive) return;
      const status = statusOf(e);
      if (status === 404) {
        disabled = true;
        return;
      }
      appLog.warn('dashboard_read_failed', { status });
      loadTimer = setTimeout(() => void read(), SYNC_RETRY_MS);
    }
  };

  let known = store.getState().byUser[userKey];
  const unsubscribe = store.subscribe((state) => {
    const current = state.byUser[userKey];
    if (current === known) return;
    known = current;
    // Marked at once, before the read has answered too: if this run ends before the write succeeds, the
    // next run still knows the stored copy holds the user's work.
    if (!applyingServer && JSON.stringify(current ?? null) !== lastSaved) state.setUnsaved(userKey, true);
    if (!loaded || disabled) return;
    clearSave();
    saveTimer = setTimeout(() => void saveStep(), SAVE_DEBOUNCE_MS);
  });

  void read();

  return () => {
    alive = false;
    unsubscribe();
    if (loadTimer) clearTimeout(loadTimer);
    loadTimer = null;
    if (saveTimer) void saveStep();
  };
}

export function useDashboardsSync(userKey: string): void {
  useEffect(() => startDashboardsSync(userKey), [userKey]);
}

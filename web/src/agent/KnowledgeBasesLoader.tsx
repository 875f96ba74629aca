import { useEffect } from 'react';
import { tenantFeatureAllowed, useSessionStore } from '../session/sessionStore';
import { apiClient, HttpError } from '../session/apiClient';
import { useKnowledgeStore, type KnowledgeBase } from './knowledgeStore';

export const KNOWLEDGE_RELOAD_MS = 60_000;

/** Keeps the user's knowledge bases known while the tenant has the feature. */
export function KnowledgeBasesLoader() {
  const signedIn = useSessionStore((s) => !!s.accessToken);
  const allowed = useSessionStore((s) => tenantFeatureAllowed(s.tenantFeatures, 'knowledge'));

  useEffect(() => {
    const store = useKnowledgeStore.getState();
    if (!signedIn) return;
    if (!allowed) {
      store.setDisabled();
      return;
    }
    let stopped = false;
    const load = async () => {
      try {
        const answer = await apiClient.get('/v1/knowledge/bases/mine');
        if (!stopped) store.setBases(Array.isArray(answer?.data) ? (answer.data as KnowledgeBase[]) : []);
      } catch (e) {
        if (stopped) return;
        if (e instanceof HttpError && (e.status === 403 || e.status === 404)) store.setDisabled();
      }
    };
    void load();
    const timer = setInterval(() => void load(), KNOWLEDGE_RELOAD_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [signedIn, allowed]);

  useEffect(() => () => useKnowledgeStore.getState().reset(), []);

  return null;
}

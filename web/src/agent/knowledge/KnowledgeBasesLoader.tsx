import { useEffect } from 'react';
import { tenantFeatureAllowed } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import { HttpError } from '../../session/apiClient';
import { appLog } from '../../core/log/appLog';
import { useKnowledgeStore } from './knowledgeStore';
import { KB_BASES_POLL_MS, knowledgeApi, parseKnowledgeBases } from './knowledgeModel';

/** Keeps the user's knowledge bases known while the tenant has the feature; every new run starts afresh. */
export function KnowledgeBasesLoader() {
  const signedIn = useSessionStore((s) => !!s.accessToken);
  const allowed = useSessionStore((s) => tenantFeatureAllowed(s.tenantFeatures, 'knowledge'));
  const email = useSessionStore((s) => s.userEmail);

  useEffect(() => {
    const store = useKnowledgeStore.getState();
    store.reset();
    if (!signedIn) return undefined;
    if (!allowed) {
      store.setDisabled();
      return () => useKnowledgeStore.getState().reset();
    }
    let mounted = true;
    let inFlight = false;
    let timer: ReturnType<typeof setInterval> | null = null;
    const stop = () => {
      if (timer) clearInterval(timer);
      timer = null;
    };
    const load = async () => {
      if (inFlight) return;
      inFlight = true;
      try {
        const answer = await knowledgeApi.myBases();
        if (!mounted) return;
        const bases = answer?.success ? parseKnowledgeBases(answer.data) : null;
        if (bases) useKnowledgeStore.getState().setBases(bases);
      } catch (e) {
        if (!mounted) return;
        const status = e instanceof HttpError && e.status > 0 ? e.status : null;
        if (status === 403 || status === 404) {
          useKnowledgeStore.getState().setDisabled();
          stop();
        } else {
          appLog.warn('kb_bases_load_failed', { status });
        }
      } finally {
        inFlight = false;
      }
    };
    void load();
    timer = setInterval(() => void load(), KB_BASES_POLL_MS);
    return () => {
      mounted = false;
      stop();
      useKnowledgeStore.getState().reset();
    };
  }, [signedIn, allowed, email]);

  return null;
}

/**
 * Headless: feeds the transcript store from the hub and takes an agent to the live-assist tab when a new
 * call's transcript starts. Events that reach the connection only because a supervisor watches another
 * agent are left to the watch panel, unless they belong to the session held here.
 */
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { useSessionStore } from '../../session/sessionStore';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { useAgentPageTabStore } from './agentPageTabStore';
import { useTranscriptStore } from './transcriptStore';
import { isWatchedTranscript } from './watchRegistry';
import { isRecord } from '../../core/guard/shape';

const TRANSCRIPT_EVENTS = ['transcript.*'];

export function LiveTranscriptBridge() {
  const { connected, on, off, subscribe, unsubscribe } = useCoordination();
  const navigate = useNavigate();
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const callState = usePhoneStore((s) => s.callState);

  useEffect(() => {
    if (!connected) return undefined;
    const listener = (payload: HubEventPayload) => {
      const data = isRecord(payload.data) ? payload.data : {};
      const store = useTranscriptStore.getState();
      const prev = store.session;
      if (isWatchedTranscript(data) && !(prev && prev.linkedId === String(data.linked_id ?? ''))) return;
      store.apply(payload.event, data);
      const next = useTranscriptStore.getState().session;
      if (payload.event !== 'transcript.started' || !next || !next.showToAgent) return;
      if (prev && prev.linkedId === next.linkedId) return;
      useTranscriptStore.getState().patch({ queueLabel: usePhoneStore.getState().queueLabel });
      if (useSessionStore.getState().hasFeature('agent')) {
        useAgentPageTabStore.getState().setTab('atendimento');
        void navigateRef.current('/agent');
      }
    };
    on('transcript.*', listener);
    subscribe(TRANSCRIPT_EVENTS);
    return () => {
      off('transcript.*', listener);
      unsubscribe(TRANSCRIPT_EVENTS);
    };
  }, [connected, on, off, subscribe, unsubscribe]);

  // A new call state drops a transcript that is over; a live one stays.
  useEffect(() => {
    if (callState === 'idle') return;
    const session = useTranscriptStore.getState().session;
    if (session && (session.ended || session.unavailable)) useTranscriptStore.getState().reset();
  }, [callState]);

  useEffect(() => () => useTranscriptStore.getState().reset(), []);

  return null;
}

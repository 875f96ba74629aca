import { Suspense, useCallback, useEffect, useRef } from 'react';
import { Outlet, useNavigate, useOutletContext } from 'react-router';
import { PageSpinner } from '../routes/PageSpinner';
import { AgentSessionGuard } from '../../agent/session/AgentSessionGuard';
import { KnowledgeBasesLoader } from '../../agent/knowledge/KnowledgeBasesLoader';
import { LiveTranscriptBridge } from '../../agent/transcript/LiveTranscriptBridge';
import { PostCallTranscriptDock } from '../../agent/transcript/PostCallTranscriptDock';
import { WfmTodayLoader } from '../../agent/wfm/WfmTodayLoader';
import { portalApi } from '../../auth/portalApi';
import { useSessionStore } from '../../session/sessionStore';
import { signOut } from '../../auth/signOut';
// Loaded for its effect: it gives the sign-out the agent's queue logout.
import '../../agent/session/agentQueueLogout';
import { IncomingOfferPopup } from '../../chat/IncomingOfferPopup';
import { readChatConversations } from '../../session/records/chatShapes';
import { refreshSipCredentials } from '../../session/apiClient';
import { listen } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';
import { FlashHost } from '../../core/ui/FlashHost';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { ActiveCallPanel } from '../../phone/ActiveCallPanel';
import { pruneStaleAudioDevices, routeCallAudioOutput } from '../../phone/engine/audio';
import { useCallHistoryStore } from '../../phone/callHistoryStore';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import type { SipControls } from '../../phone/engine/sipControls';
import { TeamsControlBridge } from '../../phone/TeamsControlBridge';
import { useMicSystemPolling } from '../../phone/call-ui/useMicSystemPolling';
import { TOAST_ANSWER_EVENT, TOAST_REJECT_EVENT } from '../../phone/toast/toastWindows';
import { useSip } from '../../phone/engine/useSip';
import { readContacts } from '../../session/records/contact';
import { RealtimeEventRouter } from '../../realtime/RealtimeEventRouter';
import { SupervisorScopeLoader } from '../../supervisor/data/SupervisorScopeLoader';
import { useDashboardsStore } from '../../supervisor/model/dashboardsStore';
import { AppHeader } from '../header/AppHeader';
import { BottomBar } from '../nav/BottomBar';
import { SideRail } from '../nav/SideRail';
import { UpdateChecker } from '../updater/UpdateChecker';
import { shellGridStyle } from './shellGrid';
import { RenderBoundary } from '../../core/ui/RenderBoundary';

/** Where the notice of a failed overlay stands: over the shell, not in its grid. */
const FLOATING_NOTICE = 'fixed bottom-4 right-4 z-50 rounded-xl bg-surface shadow-pop';

/** The phone handle every page under "/" gets from the shell. */
export function useShellSip(): SipControls {
  return useOutletContext<SipControls>();
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function hasAny(...features: string[]): boolean {
  const store = useSessionStore.getState();
  return features.some((f) => store.hasFeature(f));
}

/** The first loads of a session, each on its own; a failure leaves the store for later loads to fill. */
function loadSessionData(): void {
  const ignore = () => undefined;
  if (hasAny('contacts', 'softphone', 'chat')) {
    portalApi.contacts().then((answer) => {
      const contacts = readContacts(answer?.data);
      if (contacts) useSessionStore.getState().setContacts(contacts);
    }, ignore);
  }
  if (hasAny('softphone', 'call_history', 'contacts')) {
    void useCallHistoryStore.getState().hydrate().catch(ignore);
  }
  if (hasAny('chat')) {
    portalApi.chatConversations().then((answer) => {
      const list = readChatConversations(answer?.data);
      if (list) useSessionStore.getState().setChatConversations(list);
    }, ignore);
  }
  if (hasAny('voicemail')) {
    portalApi.voicemailSummary().then((answer) => {
      const unread = (answer?.data as { unread?: unknown } | undefined)?.unread;
      if (typeof unread === 'number') useSessionStore.setState({ voicemailUnread: unread });
    }, ignore);
  }
}

export function SessionShell() {
  // Created first: the one phone of this signed-in period.
  const sip = useSip();
  const sipRef = useRef(sip);
  sipRef.current = sip;

  const navigate = useNavigate();
  const compact = useIsCompact();
  const presentation = useDashboardsStore((s) => s.presentation);
  const callState = usePhoneStore((s) => s.callState);
  const audioOutputDevice = usePhoneStore((s) => s.audioOutputDevice);
  const pendingDial = useSessionStore((s) => s.pendingDial);
  const isAgent = useSessionStore((s) => s.features.includes('agent'));
  const hasChat = useSessionStore((s) => s.features.includes('chat'));
  // Refs survive the double start of development mode, so these run once per shell.
  const phoneStarted = useRef(false);
  const loadsStarted = useRef(false);

  // 1. Calls and the ringtone play on the chosen output.
  useEffect(() => {
    routeCallAudioOutput(audioOutputDevice);
  }, [audioOutputDevice]);

  // 2. Chosen devices that are gone fall back to the system's.
  useEffect(() => {
    const devices = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
    if (!devices) return;
    const prune = () => void pruneStaleAudioDevices();
    prune();
    devices.addEventListener?.('devicechange', prune);
    return () => devices.removeEventListener?.('devicechange', prune);
  }, []);

  // 3. The phone, once; reconnecting is the phone's own business. The wrapped password is not kept across
  // restarts, so it is fetched before the check rather than required by it.
  useEffect(() => {
    if (phoneStarted.current) return;
    phoneStarted.current = true;
    const s = useSessionStore.getState();
    if (!s.sipExtension || !s.sipServer || !s.accessToken || sipRef.current.isConnected) return;
    void (async () => {
      await refreshSipCredentials();
      try {
        await sipRef.current.connect();
      } catch (e) {
        appLog.error('sip_autoconnect_failed', { message: messageOf(e) });
      }
    })();
  }, []);

  // 4. The call toast's buttons act on the phone of this moment.
  useEffect(() => {
    const stopAnswer = listen(TOAST_ANSWER_EVENT, () => void sipRef.current.answer());
    const stopReject = listen(TOAST_REJECT_EVENT, () => void sipRef.current.hangup());
    return () => {
      stopAnswer();
      stopReject();
    };
  }, []);

  // 5. A dial link opens the home page, whose dial pad takes the number.
  useEffect(() => {
    if (pendingDial) navigate('/');
  }, [pendingDial, navigate]);

  // 6. A chat message that arrived in the background opens the chat when the window comes back.
  useEffect(() => {
    const onFocus = () => {
      const store = useSessionStore.getState();
      if (!store.pendingChatNavigation) return;
      useSessionStore.setState({ pendingChatNavigation: false });
      navigate('/chat');
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [navigate]);

  // 7. The system microphone.
  useMicSystemPolling();

  // 8. First loads.
  useEffect(() => {
    if (loadsStarted.current) return;
    loadsStarted.current = true;
    loadSessionData();
  }, []);

  // The sign-out takes an agent out of the queues first, then lets the phone go, then clears the session.
  const onLogout = useCallback(async () => {
    await signOut('app_layout_button', () => sipRef.current.disconnect());
    navigate('/login');
  }, [navigate]);

  const dock =
    callState !== 'idle' ? (
      <ActiveCallPanel sip={sip} />
    ) : isAgent ? null : (
      <RenderBoundary name="PostCallTranscriptDock">
        <PostCallTranscriptDock />
      </RenderBoundary>
    );

  return (
    <>
      <RealtimeEventRouter />
      <AgentSessionGuard />
      <SupervisorScopeLoader />
      <LiveTranscriptBridge />
      <KnowledgeBasesLoader />
      <WfmTodayLoader />
      {hasChat && (
        <RenderBoundary name="IncomingOfferPopup" className={FLOATING_NOTICE}>
          <IncomingOfferPopup />
        </RenderBoundary>
      )}
      <RenderBoundary name="FlashHost" className={FLOATING_NOTICE}>
        <FlashHost />
      </RenderBoundary>
      <TeamsControlBridge sip={sip} />
      <UpdateChecker />
      <div
        className="grid h-screen min-h-0 bg-app"
        style={shellGridStyle(compact, presentation)}
        data-testid="session-shell"
        data-layout={compact ? 'compact' : 'wide'}
      >
        <div style={{ display: presentation ? 'none' : 'contents' }}>
          <div className="min-h-0 min-w-0" style={{ gridArea: 'rail' }}>
            {compact ? <BottomBar /> : <SideRail />}
          </div>
          <div className="min-h-0 min-w-0" style={{ gridArea: 'top' }}>
            <AppHeader sip={sip} onLogout={onLogout} />
          </div>
        </div>
        <main className="min-h-0 min-w-0 overflow-hidden bg-app" style={{ gridArea: 'content' }}>
          {/* A page loads when its route first opens; the shell stays while it does. */}
          <Suspense fallback={<PageSpinner />}>
            <Outlet context={sip} />
          </Suspense>
        </main>
        {dock}
      </div>
    </>
  );
}

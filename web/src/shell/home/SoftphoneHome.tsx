import { useCallback, useEffect, useState } from 'react';
import { Phone, Voicemail } from 'lucide-react';
import { useNavigate, useOutletContext } from 'react-router';
import { portalApi } from '../../auth/portalApi';
import { useSessionStore } from '../../session/sessionStore';
import { CountBadge } from '../../core/ui/CountBadge';
import { EmptyState } from '../../core/ui/EmptyState';
import { SegmentedTabs } from '../../core/ui/SegmentedTabs';
import { DialerPanel } from '../../phone/DialerPanel';
import { RecentCallContactPanel } from '../../phone/history/RecentCallContactPanel';
import { RecentCallsList } from '../../phone/history/RecentCallsList';
import { VoicemailPage } from '../../phone/voicemail/VoicemailPage';
import { useCallHistoryStore, type CallHistoryEntry } from '../../phone/callHistoryStore';
import type { SipControls } from '../../phone/engine/sipControls';
import { useIsCompact, useIsNarrow } from '../header/mediaQueries';

export type SoftphoneHomeMode = 'recents' | 'voicemail';
export type HomeList = 'recents' | 'voicemail' | null;
type CompactTab = 'recents' | 'dial';

/** Which list the page shows for the route's mode and the user's features. */
export function homeListFor(mode: SoftphoneHomeMode, has: (feature: string) => boolean): HomeList {
  if (mode === 'voicemail' && has('voicemail')) return 'voicemail';
  if (has('call_history')) return 'recents';
  if (has('voicemail')) return 'voicemail';
  return null;
}

function sameId(a: unknown, b: unknown): boolean {
  return a != null && b != null && String(a) === String(b);
}

/** The telephone user's home: dial pad, recent calls or voicemail, and the selected call's contact. */
export function SoftphoneHome({ mode = 'recents' }: { mode?: SoftphoneHomeMode }) {
  const sip = useOutletContext<SipControls>();
  const navigate = useNavigate();
  const features = useSessionStore((s) => s.features);
  const voicemailUnread = useSessionStore((s) => s.voicemailUnread);
  const pendingDial = useSessionStore((s) => s.pendingDial);
  const entries = useCallHistoryStore((s) => s.entries);
  const viewEntries = useCallHistoryStore((s) => s.view?.entries);
  const compact = useIsCompact();
  const narrow = useIsNarrow();
  const [selectedId, setSelectedId] = useState<string | number | null>(null);
  const [tab, setTab] = useState<CompactTab>('recents');

  const has = (feature: string) => Array.isArray(features) && features.includes(feature);
  const softphone = has('softphone');
  const list = homeListFor(mode, has);
  const panelAllowed = softphone || has('contacts');

  const selected: CallHistoryEntry | null =
    selectedId == null
      ? null
      : ((Array.isArray(entries) ? entries : []).find((e) => sameId(e.id, selectedId)) ??
        (Array.isArray(viewEntries) ? viewEntries : []).find((e) => sameId(e.id, selectedId)) ??
        null);

  // A call link: the dial pad must be on screen to take the number.
  useEffect(() => {
    if (pendingDial) setTab('dial');
  }, [pendingDial]);

  const onCall = useCallback(
    (number: string) => {
      sip.call(number).catch((e: unknown) => console.warn('call failed', e));
    },
    [sip],
  );

  const openChat = useCallback(
    (contactId: string | number) => {
      portalApi
        .chatCreateConversation({ type: 'direct', participants: [contactId] })
        .then((answer) => {
          const id = (answer?.data as { id?: unknown } | undefined)?.id;
          navigate(id != null && id !== '' ? `/chat?open=${encodeURIComponent(String(id))}` : '/chat');
        })
        .catch(() => navigate('/chat'));
    },
    [navigate],
  );
  const onChat = has('chat') ? openChat : undefined;
  const clearSelection = () => setSelectedId(null);
  const select = (call: CallHistoryEntry) => setSelectedId(call.id);

  if (!softphone && list === null) {
    return (
      <EmptyState
        icon={Phone}
        title="Telefonia não habilitada"
        text="Sua conta não tem acesso ao softphone. Contate o administrador."
        className="h-full"
      />
    );
  }

  const recents = (
    <RecentCallsList
      title="Chamadas recentes"
      onCall={onCall}
      onChat={onChat}
      selectedId={selectedId}
      onSelect={select}
    />
  );
  const contactPanel = (onClose?: () => void) => (
    <RecentCallContactPanel selected={selected} sip={sip} onCall={onCall} onChat={onChat} onClose={onClose} />
  );

  if (compact) {
    const showTabs = softphone && list === 'recents';
    const body: 'voicemail' | 'dial' | 'recents' =
      list === 'voicemail' ? 'voicemail' : list === null || (showTabs && tab === 'dial') ? 'dial' : 'recents';
    const showPanel = body === 'recents' && panelAllowed && selected !== null;
    return (
      <div className="relative flex h-full min-h-0 flex-col bg-surface" data-home-layout="compact">
        {showTabs && (
          <div className="shrink-0 px-4 pt-3">
            <SegmentedTabs<CompactTab>
              value={tab}
              onChange={setTab}
              options={[
                { value: 'recents', label: 'Recentes' },
                { value: 'dial', label: 'Teclado' },
              ]}
            />
          </div>
        )}
        <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">
          {body === 'voicemail' && <VoicemailPage />}
          {body === 'dial' && <DialerPanel sip={sip} onCall={onCall} />}
          {body === 'recents' && recents}
        </div>
        {showPanel && contactPanel(clearSelection)}
      </div>
    );
  }

  const showDialer = softphone && list !== 'voicemail';
  const showPanel = panelAllowed && list !== 'voicemail' && (!narrow || selected !== null);
  return (
    <div className="relative flex h-full min-h-0" data-home-layout="wide">
      {showDialer && <DialerPanel sip={sip} onCall={onCall} />}
      <div className="flex min-w-0 flex-1 flex-col bg-surface">
        {list === 'voicemail' && (
          <>
            <div className="flex h-12 shrink-0 items-center gap-2 border-b border-line px-6">
              <Voicemail size={18} className="text-fg-2" aria-hidden="true" />
              <h1 className="text-[15px] font-semibold text-fg">Correio de voz</h1>
              <CountBadge count={voicemailUnread} tone="primary" />
            </div>
            <VoicemailPage />
          </>
        )}
        {list === 'recents' && recents}
      </div>
      {/* Beside a wide list the panel stays; a narrow window shows it for a selected call, closable. */}
      {showPanel && contactPanel(narrow ? clearSelection : undefined)}
    </div>
  );
}

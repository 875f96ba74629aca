/**
 * The agent's whole in-call surface, docked at the bottom of the main window while a call exists: who is on
 * the line and how, the running time, the in-call controls, the answer, reject and hang-up buttons, all also
 * on the keyboard. It reads only the phone store and acts only through the phone handle.
 *
 * Top to bottom: the live transcript drawer (users without the agent workspace), the participants area
 * (`participants`, while consulting or in a conference), the main row, and the transfer picker (`picker`)
 * floating above; the last two are slots so the transfer controls can live beside this file.
 */
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import {
  Captions,
  Grid3x3,
  Mic,
  MicOff,
  Pause,
  Phone,
  PhoneCall,
  PhoneForwarded,
  PhoneIncoming,
  PhoneOff,
  PhoneOutgoing,
  Play,
  UserPlus,
  Users,
} from 'lucide-react';
import { useAgentPageTabStore } from '../../agent/transcript/agentPageTabStore';
import { TranscriptDrawer } from '../../agent/transcript/TranscriptDrawer';
import { useTranscriptStore } from '../../agent/transcript/transcriptStore';
import { Popover } from '../../core/ui/Popover';
import { cn } from '../../core/ui/cn';
import { RenderBoundary } from '../../core/ui/RenderBoundary';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { useSessionStore } from '../../session/sessionStore';
import type { SipControls } from '../engine/sipControls';
import { callMicNotice, useCallMicStore } from '../engine/callMicrophone';
import { usePhoneStore, type ConsultIntent } from '../engine/phoneStore';
import { CallActionButton, CallControlButton, ElapsedBadge } from './CallButtons';
import {
  appendSentDigit,
  callActions,
  callConditions,
  callControls,
  callStatusView,
  panelKeyCommand,
  type ControlId,
  type PanelCommand,
  type StatusIcon,
  type StatusTone,
} from './callPanelModel';
import { DtmfKeypad } from './DtmfKeypad';
import { MicWarningBadge } from './MicWarningBadge';
import { MicWarningCard } from './MicWarningCard';
import { micWarningKey, useCallMicWarning } from './micGuard';
import { useShortcutsStore } from './shortcuts';
import { useCallTimer } from './useCallTimer';

const STATUS_ICONS: Record<StatusIcon, typeof Phone> = {
  incoming: PhoneIncoming,
  outgoing: PhoneOutgoing,
  conference: Users,
  adding: UserPlus,
  forwarded: PhoneForwarded,
  held: Pause,
  call: PhoneCall,
};

const TONE_CLASSES: Record<StatusTone, string> = {
  primary: 'bg-selected text-primary-600 dark:text-primary-300',
  ok: 'bg-ok-soft text-ok',
  warn: 'bg-warn-soft text-warn',
};

export interface ActiveCallPanelProps {
  sip: SipControls;
  /** The participants area of a consultation or conference, drawn above the main row. */
  participants?: ReactNode;
  /** The transfer picker, floating above the panel while picking. */
  picker?: ReactNode;
}

export function ActiveCallPanel({ sip, participants, picker }: ActiveCallPanelProps) {
  const phone = usePhoneStore();
  const shortcutsOn = useShortcutsStore((s) => s.enabled);
  const bindings = useShortcutsStore((s) => s.bindings);
  const isAgent = useSessionStore((s) => s.features.includes('agent'));
  const transcript = useTranscriptStore();
  const agentTab = useAgentPageTabStore();
  const location = useLocation();
  const navigate = useNavigate();
  const compact = useIsCompact();
  const warning = useCallMicWarning();
  const warningKey = micWarningKey(warning);
  const micNotice = callMicNotice(useCallMicStore());

  const [keypadOpen, setKeypadOpen] = useState(false);
  const [sent, setSent] = useState('');
  const [warningOpen, setWarningOpen] = useState(false);

  const c = callConditions(phone);
  const primarySecs = useCallTimer(phone.callStartTime, c.connected);
  const consultSecs = useCallTimer(phone.consultation?.startTime ?? null, c.consultConnected);
  const hasTranscript = transcript.session != null;
  const transcriptShown = isAgent
    ? location.pathname === '/agent' && agentTab.tab === 'atendimento'
    : transcript.open;

  // A new warning opens its card by itself; a warning that goes away closes it. The card and the keypad
  // share the room above the controls, so one of them at a time: a new warning takes it.
  useEffect(() => {
    setWarningOpen(warningKey !== '');
    if (warningKey !== '') setKeypadOpen(false);
  }, [warningKey]);
  const toggleKeypad = useCallback(() => {
    setKeypadOpen((o) => !o);
    setWarningOpen(false);
  }, []);

  const keypadShown = keypadOpen && c.canUseKeypad;

  const openPicker = useCallback((intent: ConsultIntent) => {
    setKeypadOpen(false);
    const store = usePhoneStore.getState();
    store.setConsultIntent(intent);
    store.setTransferMode('picking');
  }, []);
  const closePicker = useCallback(() => {
    const store = usePhoneStore.getState();
    store.setTransferMode('none');
    store.setConsultIntent(null);
  }, []);

  const hangUpAction = useCallback(() => {
    if (callConditions(usePhoneStore.getState()).consulting) void sip.cancelAttendedTransfer();
    else void sip.hangup();
  }, [sip]);

  const transcriptAction = useCallback(() => {
    if (isAgent) {
      useAgentPageTabStore.getState().setTab('atendimento');
      void navigate('/agent');
    } else {
      useTranscriptStore.getState().toggle();
    }
  }, [isAgent, navigate]);

  const onDigit = useCallback(
    (digit: string) => {
      void sip.sendDTMF(digit);
      setSent((s) => appendSentDigit(s, digit));
    },
    [sip],
  );

  const run = useCallback(
    (command: PanelCommand) => {
      const now = usePhoneStore.getState();
      switch (command) {
        case 'answer':
          void sip.answer();
          break;
        case 'hangup':
          void sip.hangup();
          break;
        case 'hangupAction':
          hangUpAction();
          break;
        case 'completeTransfer':
          void sip.completeAttendedTransfer();
          break;
        case 'closePicker':
          closePicker();
          break;
        case 'closeKeypad':
          setKeypadOpen(false);
          break;
        case 'cancelConsultation':
          void sip.cancelAttendedTransfer();
          break;
        case 'toggleMute':
          if (now.muted) sip.unmute();
          else sip.mute();
          break;
        case 'toggleHold':
          void (now.held ? sip.unhold() : sip.hold());
          break;
        case 'toggleKeypad':
          toggleKeypad();
          break;
        case 'pickConference':
          openPicker('conference');
          break;
        case 'pickTransfer':
          openPicker('transfer');
          break;
        case 'swap':
          void sip.swapCalls();
          break;
        case 'transcript':
          transcriptAction();
          break;
      }
    },
    [sip, hangUpAction, closePicker, openPicker, transcriptAction, toggleKeypad],
  );

  const keyState = useRef({ keypadOpen, hasTranscript, run });
  useEffect(() => {
    keyState.current = { keypadOpen, hasTranscript, run };
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const shortcuts = useShortcutsStore.getState();
      const command = panelKeyCommand(event, usePhoneStore.getState(), {
        enabled: shortcuts.enabled,
        bindings: shortcuts.bindings,
        keypadOpen: keyState.current.keypadOpen,
        hasTranscript: keyState.current.hasTranscript,
      });
      if (!command) return;
      event.preventDefault();
      keyState.current.run(command);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const status = callStatusView(phone, primarySecs, consultSecs);
  const StatusIconC = STATUS_ICONS[status.icon];
  const controls = callControls(phone, { keypadOpen: keypadShown, hasTranscript, isAgent, transcriptShown });
  const actions = callActions(phone);
  const capOf = (action: keyof typeof bindings) => (shortcutsOn && !compact ? bindings[action] : null);

  const controlIcon = (id: ControlId) => {
    switch (id) {
      case 'mute':
        return phone.muted ? MicOff : Mic;
      case 'hold':
        return phone.held ? Play : Pause;
      case 'transfer':
        return PhoneForwarded;
      case 'add':
        return UserPlus;
      case 'keypad':
        return Grid3x3;
      default:
        return Captions;
    }
  };
  const controlClick = (id: ControlId) => {
    switch (id) {
      case 'mute':
        return run('toggleMute');
      case 'hold':
        return run('toggleHold');
      case 'transfer':
        return openPicker('transfer');
      case 'add':
        return openPicker('conference');
      case 'keypad':
        return toggleKeypad();
      default:
        return transcriptAction();
    }
  };

  const showDrawer = !isAgent && hasTranscript && transcript.open && !c.ringing;

  const controlsRow = controls.length ? (
    <div className={cn('relative flex items-start justify-center gap-2', compact && 'col-span-2 pb-2')}>
      {controls.map((ctl) => (
        <CallControlButton
          key={ctl.id}
          icon={controlIcon(ctl.id)}
          label={ctl.label}
          kbd={capOf(ctl.action)}
          state={ctl.state}
          disabled={!ctl.enabled}
          title={ctl.title}
          onClick={() => controlClick(ctl.id)}
          dataControl={ctl.id}
        >
          {ctl.id === 'mute' && warning ? (
            <>
              <button
                type="button"
                aria-label="Aviso do microfone"
                title={
                  warning.problem === 'missing'
                    ? 'Nenhum microfone conectado'
                    : 'O microfone está mudo no sistema'
                }
                className="absolute -right-0.5 -top-0.5 flex h-5 w-5 items-center justify-center"
                onClick={() => setWarningOpen((o) => !o)}
              >
                <MicWarningBadge />
              </button>
              {/* The kit's popover: it takes Escape before the panel's keys (a consultation stays), and
                  the card brings its own close button. */}
              <Popover
                open={warningOpen}
                onClose={() => setWarningOpen(false)}
                side="top"
                align="center"
                offset={12}
                className="w-[320px]"
              >
                <MicWarningCard block={warning} inCall onClose={() => setWarningOpen(false)} />
              </Popover>
            </>
          ) : null}
        </CallControlButton>
      ))}
      {keypadShown ? <DtmfKeypad sent={sent} onDigit={onDigit} onClose={() => setKeypadOpen(false)} /> : null}
    </div>
  ) : compact ? null : (
    <div />
  );

  return (
    <div
      className="relative border-t border-line bg-surface shadow-dock"
      style={{ gridArea: 'dock' }}
      data-testid="active-call-panel"
      data-call-state={phone.callState}
    >
      {c.picking && phone.consultIntent ? (
        <RenderBoundary name="TransferPicker">{picker}</RenderBoundary>
      ) : null}
      {showDrawer ? (
        <RenderBoundary name="TranscriptDrawer">
          <TranscriptDrawer onClose={() => useTranscriptStore.getState().setOpen(false)} />
        </RenderBoundary>
      ) : null}
      {c.consulting || c.conference ? (
        <RenderBoundary name="CallParticipants">{participants}</RenderBoundary>
      ) : null}
      <div
        className={cn(
          'grid items-center gap-3 px-4',
          // Under 1280 px the controls sit beside the action buttons rather than centred, which leaves the
          // caller's name the room it needs.
          compact
            ? 'grid-cols-[1fr_auto] py-2'
            : 'h-24 grid-cols-[minmax(0,1fr)_auto_auto] min-[1280px]:grid-cols-[minmax(0,1fr)_auto_minmax(0,1fr)]',
        )}
      >
        <RenderBoundary name="CallStatus">
          <div className="flex min-w-0 items-center gap-3" data-call-status>
            <span
              className={cn(
                'flex h-12 w-12 shrink-0 items-center justify-center rounded-full',
                TONE_CLASSES[status.tone],
                status.ringAnimation && 'animate-qlm-ring',
              )}
            >
              <StatusIconC size={22} aria-hidden="true" />
            </span>
            <span className="min-w-0">
              <span
                className="flex items-center truncate text-[14px] text-fg"
                data-call-title
                // The words that give way to the name stay whole in the tooltip.
                title={status.title
                  .map((part) => (part.kind === 'elapsed' ? '' : part.text))
                  .join('')
                  .trim()}
              >
                {status.title.map((part, i) =>
                  part.kind === 'elapsed' ? (
                    <ElapsedBadge key={i} secs={part.secs} tone={part.tone} />
                  ) : (
                    <span
                      key={i}
                      // The name is what the agent needs: it keeps its width (up to the whole line) and the
                      // words around it give way.
                      data-clip-check={part.kind === 'bold' || part.kind === 'name' ? '' : undefined}
                      className={cn(
                        'truncate whitespace-pre',
                        part.kind === 'bold' && 'font-semibold',
                        (part.kind === 'bold' || part.kind === 'name') && 'max-w-full shrink-0',
                        part.kind === 'light' && 'ml-1 text-fg-3',
                      )}
                    >
                      {part.text}
                    </span>
                  ),
                )}
              </span>
              <span className="block truncate text-[12.5px] text-fg-2" data-call-detail>
                {status.detail}
              </span>
              {/* A line of the status column, which has the room for it: a notice that pushed the panel's
                  rows would move the controls under the pointer. */}
              {micNotice ? (
                <span
                  role="status"
                  title={micNotice}
                  className="block truncate text-[12px] font-medium text-warn"
                  data-call-mic
                >
                  {micNotice}
                </span>
              ) : null}
            </span>
          </div>
        </RenderBoundary>
        {compact ? null : <RenderBoundary name="CallControls">{controlsRow}</RenderBoundary>}
        <RenderBoundary name="CallActions">
          <div className="flex items-center justify-end gap-2">
            {actions.map((a) => (
              <CallActionButton
                key={a.id}
                tone={a.tone}
                icon={a.id === 'answer' ? Phone : PhoneOff}
                label={a.label}
                title={a.title}
                kbd={capOf(a.action)}
                round={compact}
                onClick={() => {
                  if (a.id === 'answer') void sip.answer();
                  else if (a.id === 'reject') void sip.hangup();
                  else if (c.autoAnswering) void sip.hangup();
                  else hangUpAction();
                }}
              />
            ))}
          </div>
        </RenderBoundary>
        {compact ? <RenderBoundary name="CallControls">{controlsRow}</RenderBoundary> : null}
      </div>
    </div>
  );
}

/**
 * The softphone engine: one SIP user agent over WebSocket, kept registered, with a primary call and, for
 * an attended transfer or a conference, a consultation call. Everything the screens show is mirrored into
 * usePhoneStore; this object shows nothing itself.
 *
 * One object serves one connection: after disconnect it stays disposed and the owner creates a new one.
 *
 * Kept one class past the usual length: registration, the two calls, transfers and the conference are one
 * state machine over the same user agent and sessions. What needs none of that state is apart: the call
 * tones (callTones), the call's audio element and tracks (callAudio) and the conference's mix (conferenceMix).
 */
import * as JsSIP from 'jssip';
import type { RTCSession } from 'jssip/lib/RTCSession';
import type { RTCSessionEvent, UA, UAConfiguration } from 'jssip/lib/UA';
import { APP_PRODUCT_NAME, APP_VERSION } from '../../core/config';
import { appLog } from '../../core/log/appLog';
import { useSessionStore } from '../../session/sessionStore';
import { getServerClockOffset, hasServerClockSample } from '../../session/serverClock';
import { showFlash } from '../../core/ui/flash';
import {
  closeToastWindow,
  focusMainWindow,
  isAppWindowActive,
  showToastWindow,
  type ToastRequest,
} from '../toast/toastWindows';
import {
  AUTO_ANSWER_MIC_TIMEOUT_MS,
  errorMessage,
  micConstraints,
  openMicrophone,
  OUTGOING_MIC_TIMEOUT_MS,
  stopStream,
} from './audio';
import { decideAutoAnswer, requestHeaderReader } from './autoAnswer';
import { CallMicrophone } from './callMicrophone';
import { callRefusedText, reportCallFailure } from './callFailure';
import { callerNumberOf, isSameNumber, sanitizeCallerName } from './callerName';
import { usePhoneStore } from './phoneStore';
import { forgetQueueLabel, lookupQueueLabel } from './queueLabelCache';
import { sendOnHostCandidates } from './iceReady';
import { pageStoodStillAt, watchPageClock } from './pageClock';
import { fixSdpAnyAddress } from './sdp';
import { useTeamsPresenceStore } from './teamsPresenceStore';
import {
  attachRemoteAudio,
  audioSender,
  audioSenderTrack,
  ensureRemoteAudio,
  liveAudioReceiver,
  remoteAudioElement,
  stopSentTracks,
} from './callAudio';
import { playRingback, playRingtone, stopRingback, stopRingtone } from './callTones';
import { mixConference, unmixConference } from './conferenceMix';

export interface SipPhoneConfig {
  server: string;
  extension: string;
  username: string;
  password: string;
  displayName: string;
  domain: string;
}

export type SessionRole = 'primary' | 'consult';

/** Builds the library's user agent; tests hand in a scripted one. */
export type UserAgentFactory = (server: string, options: Omit<UAConfiguration, 'sockets'>) => UA;

export interface SipPhoneDeps {
  createUserAgent?: UserAgentFactory;
  closeToast?: (label: string) => Promise<void>;
  showToast?: (request: ToastRequest) => Promise<void>;
  focusMain?: () => void;
  isWindowActive?: () => boolean;
}

/** How long the watch of a REFER lasts: until the referral is accepted, or until the transfer is confirmed. */
export type ReferEndMode = 'accepted-202' | 'final-notify';

/** The library's REFER subscriber, as far as the watch needs it. */
export interface ReferSubscriberLike {
  on(event: string, handler: (event?: unknown) => void): unknown;
}

export const TRANSFER_FAILED_TEXT = 'Não foi possível transferir a chamada.';

/** The one look again for a queue label that the hub announced just after the INVITE. */
export const QUEUE_LABEL_RETRY_MS = 250;

export const CALL_TOAST = 'toast-call';
export const REGISTER_EXPIRES_S = 300;
export const REGISTRATION_RETRY_MS = 5000;
export const WS_DOWN_RETRY_MS = 15000;

const defaultUserAgent: UserAgentFactory = (server, options) =>
  new JsSIP.UA({ ...options, sockets: [new JsSIP.WebSocketInterface(server)] });

function randomId(): string {
  let id = '';
  while (id.length < 6) id += Math.floor(Math.random() * 36).toString(36);
  return id;
}

interface EndInfo {
  cause?: string;
  originator?: string;
  message?: { status_code?: number; reason_phrase?: string } | null;
}

function endFields(e: EndInfo) {
  return {
    cause: e?.cause,
    originator: e?.originator,
    status_code: e?.message?.status_code,
    reason: e?.message?.reason_phrase,
  };
}

const REOFFER_WAIT_MS = 5000;

// No INVITE transaction outlives 64 x T1 without a provisional answer, which a stopped page never sent:
// by then the proxy has answered the caller itself (408) or the caller has given up.
const INVITE_TRANSACTION_MS = 32_000;

/**
 * The age of an INVITE that waited in this page's socket while the page stood still (a stopped app, a
 * sleeping machine), when it is past any transaction's life; null for every other INVITE. The age is
 * measured from the proxy's Date stamp by the server clock estimate, and only an INVITE that came in a
 * pause counts, so a proxy with a wrong clock never turns a live call away.
 */
export function staleInviteAgeMs(request: unknown, now: number = Date.now()): number | null {
  const [date] = requestHeaderReader(request)('Date');
  const stamped = date ? Date.parse(date) : NaN;
  if (!Number.isFinite(stamped) || !hasServerClockSample()) return null;
  const relayedAt = stamped + getServerClockOffset();
  const age = now - relayedAt;
  // The stamp has whole seconds: the relay came up to a second after it.
  if (age <= INVITE_TRANSACTION_MS || !pageStoodStillAt(relayedAt + 1_000, now)) return null;
  return age;
}

export const CALL_LOST_WITH_SERVER_TEXT =
  'A chamada terminou porque a conexão com o servidor de telefonia foi perdida.';

/**
 * Waits (a bounded time) until no other re-INVITE of the call is in progress: the library drops a hold or
 * resume asked for meanwhile without a word, so a resume right after a hold would leave the other side held.
 */
async function whenReadyToReOffer(session: unknown): Promise<void> {
  const ready = (session as { isReadyToReOffer?: () => boolean }).isReadyToReOffer;
  if (typeof ready !== 'function') return;
  const deadline = Date.now() + REOFFER_WAIT_MS;
  while (!ready.call(session) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
}

export class SipPhone {
  ua: UA | null = null;
  primarySession: RTCSession | null = null;
  primaryConfirmed = false;
  consultSession: RTCSession | null = null;
  consultConfirmed = false;
  consultTarget: string | null = null;
  readonly config: SipPhoneConfig;
  primaryOwnStream: MediaStream | null = null;
  outgoingStarting = false;

  ringbackContext: AudioContext | null = null;
  ringbackGain: GainNode | null = null;
  ringbackOsc: OscillatorNode | null = null;
  ringbackInterval: ReturnType<typeof setInterval> | null = null;

  // The conference mixing graph; built and torn down by the conference operations.
  confContext: AudioContext | null = null;
  confMicSource: MediaStreamAudioSourceNode | null = null;
  confMicGain: GainNode | null = null;
  confASource: MediaStreamAudioSourceNode | null = null;
  confBSource: MediaStreamAudioSourceNode | null = null;
  confDestA: MediaStreamAudioDestinationNode | null = null;
  confDestB: MediaStreamAudioDestinationNode | null = null;
  confOriginalPrimaryTrack: MediaStreamTrack | null = null;
  confOriginalConsultTrack: MediaStreamTrack | null = null;

  recoveryTimer: ReturnType<typeof setTimeout> | null = null;
  /** Calls whose dialog outlived the socket they ran on: ended with the far party once a socket is back. */
  lostDialogs: RTCSession[] = [];
  readonly id = randomId();
  /** Keeps the calls heard when their microphone goes away. */
  readonly microphone = new CallMicrophone(this);
  disposed = false;

  private readonly createUserAgent: UserAgentFactory;
  private readonly closeToast: (label: string) => Promise<void>;
  private readonly showToast: (request: ToastRequest) => Promise<void>;
  private readonly focusMain: () => void;
  private readonly isWindowActive: () => boolean;

  constructor(config: SipPhoneConfig, deps: SipPhoneDeps = {}) {
    this.config = config;
    this.createUserAgent = deps.createUserAgent ?? defaultUserAgent;
    this.closeToast = deps.closeToast ?? closeToastWindow;
    this.showToast = deps.showToast ?? showToastWindow;
    this.focusMain = deps.focusMain ?? focusMainWindow;
    this.isWindowActive = deps.isWindowActive ?? isAppWindowActive;
  }

  getId(): string {
    return this.id;
  }

  /** Every number called or transferred to, unchanged, at the configured domain. */
  targetUri(number: string): string {
    return `sip:${number}@${this.config.domain}`;
  }

  get activeSession(): RTCSession | null {
    if (this.consultSession && usePhoneStore.getState().held) return this.consultSession;
    return this.primarySession;
  }

  get activeConfirmed(): boolean {
    const active = this.activeSession;
    if (!active) return false;
    return active === this.consultSession ? this.consultConfirmed : this.primaryConfirmed;
  }

  // ---------------------------------------------------------------- user agent

  async connect(): Promise<void> {
    watchPageClock();
    const uri = `sip:${this.config.username}@${this.config.domain}`;
    appLog.info('sip_connecting', { ua_id: this.id, server: this.config.server, uri });
    const ua = this.createUserAgent(this.config.server, {
      uri,
      password: this.config.password,
      display_name: this.config.displayName,
      user_agent: `${APP_PRODUCT_NAME} ${APP_VERSION}`,
      register: true,
      register_expires: REGISTER_EXPIRES_S,
      session_timers: false,
      connection_recovery_min_interval: 2,
      connection_recovery_max_interval: 30,
    });
    this.ua = ua;
    const store = () => usePhoneStore.getState();

    ua.on('connected', () => {
      appLog.info('sip_ws_connected', { ua_id: this.id, disposed: this.disposed });
      if (this.disposed) return;
      store().setConnectionStatus('connecting');
      this.endLostDialogs();
    });
    ua.on('registered', () => {
      appLog.info('sip_registered', { ua_id: this.id, disposed: this.disposed });
      if (this.disposed) return;
      usePhoneStore.setState({ registered: true, connectionStatus: 'connected' });
      this.cancelRecoveryTimer();
    });
    ua.on('unregistered', () => {
      appLog.info('sip_unregistered', { ua_id: this.id, disposed: this.disposed });
      if (this.disposed) return;
      usePhoneStore.setState({ registered: false, connectionStatus: 'disconnected' });
    });
    ua.on('registrationFailed', (e) => {
      appLog.warn('sip_registration_failed', {
        ua_id: this.id,
        disposed: this.disposed,
        cause: e?.cause,
        status_code: e?.response?.status_code,
        reason: e?.response?.reason_phrase,
      });
      if (this.disposed) return;
      usePhoneStore.setState({ registered: false, connectionStatus: 'error' });
      this.scheduleRecovery(REGISTRATION_RETRY_MS, 'registration_failed');
    });
    ua.on('disconnected', (e) => {
      const context = {
        ua_id: this.id,
        disposed: this.disposed,
        error: e?.error,
        code: e?.code,
        reason: e?.reason,
      };
      if (e?.error) appLog.warn('sip_ws_disconnected', context);
      else appLog.info('sip_ws_disconnected', context);
      if (this.disposed) return;
      this.handleDisconnect();
      if (e?.error) this.scheduleRecovery(WS_DOWN_RETRY_MS, 'ws_disconnected');
    });
    ua.on('newRTCSession', (e: RTCSessionEvent) => {
      if (this.disposed) return;
      if (e.originator !== 'remote') return;
      this.handleIncomingCall(e.session, e.request);
    });
    ua.start();
  }

  async disconnect(): Promise<void> {
    appLog.info('sip_disconnect_called', { ua_id: this.id });
    this.disposed = true;
    // Stopping the agent ends every call it still holds, lost ones too.
    this.lostDialogs = [];
    this.cancelRecoveryTimer();
    try {
      if (this.consultSession) {
        try {
          this.consultSession.terminate();
        } catch {
          // Already over.
        }
      }
      if (this.primarySession) await this.hangup();
      if (this.ua) {
        this.ua.unregister();
        this.ua.stop();
      }
    } catch (e) {
      appLog.warn('sip_disconnect_error', { ua_id: this.id, message: errorMessage(e) });
    }
    this.ua = null;
    usePhoneStore.setState({ registered: false, connectionStatus: 'disconnected' });
  }

  isRegistered(): boolean {
    return this.ua?.isRegistered() ?? false;
  }

  isConnected(): boolean {
    return this.ua?.isConnected() ?? false;
  }

  forceRegister(): void {
    if (!this.ua) return;
    try {
      this.ua.register();
      appLog.info('sip_force_register');
    } catch (e) {
      appLog.warn('sip_force_register_failed', { message: errorMessage(e) });
    }
  }

  scheduleRecovery(delayMs: number, reason: string): void {
    this.cancelRecoveryTimer();
    appLog.debug('sip_recovery_scheduled', { delay_ms: delayMs, reason });
    this.recoveryTimer = setTimeout(() => {
      this.recoveryTimer = null;
      if (this.isRegistered()) return;
      if (this.isConnected()) {
        appLog.info('sip_recovery_force_register', { reason });
        this.forceRegister();
      } else {
        appLog.warn('sip_recovery_transport_down', { reason });
      }
    }, delayMs);
  }

  cancelRecoveryTimer(): void {
    if (this.recoveryTimer !== null) clearTimeout(this.recoveryTimer);
    this.recoveryTimer = null;
  }

  /**
   * No call survives its socket: the library keeps a lost call's dialog and media running, which would
   * leave the customer on a silent line. The calls end here for the agent (media and peer connection
   * closed, the reason shown) and their dialogs wait for the socket to come back to be ended with the far
   * party.
   */
  handleDisconnect(): void {
    appLog.debug('sip_transport_disconnected_handling');
    usePhoneStore.setState({ registered: false, connectionStatus: 'disconnected' });
    const inCall = usePhoneStore.getState().callState !== 'idle';
    for (const session of [this.consultSession, this.primarySession]) if (session) this.dropLostCall(session);
    if (this.consultSession) this.cleanupConsultSession();
    if (this.primarySession) this.cleanupPrimarySession();
    if (inCall) reportCallFailure(CALL_LOST_WITH_SERVER_TEXT);
  }

  private dropLostCall(session: RTCSession): void {
    const C = session.C;
    const established = session.status === C.STATUS_CONFIRMED || session.status === C.STATUS_WAITING_FOR_ACK;
    appLog.warn('sip_call_lost_with_transport', { ua_id: this.id, established });
    try {
      session.connection?.close();
    } catch {
      // Already closed.
    }
    if (established && !this.lostDialogs.includes(session)) this.lostDialogs.push(session);
  }

  /** Sends the BYE of every call lost with the previous socket, once, through the socket that is back. */
  endLostDialogs(): void {
    const lost = this.lostDialogs;
    this.lostDialogs = [];
    for (const session of lost) {
      try {
        session.terminate();
        appLog.info('sip_lost_call_ended', { ua_id: this.id });
      } catch (e) {
        appLog.warn('sip_lost_call_end_failed', { ua_id: this.id, message: errorMessage(e) });
      }
    }
  }

  // ---------------------------------------------------------------- incoming calls

  /**
   * A call the other side started: refused as busy while another call exists or is being started, else it
   * becomes the primary call and rings (toast or window brought forward, then the ringtone), or is answered
   * by itself when the INVITE asks for that and nothing stands against it.
   */
  handleIncomingCall(session: RTCSession, request?: unknown): void {
    const staleMs = staleInviteAgeMs(request);
    if (staleMs !== null) {
      // Its caller was answered by the proxy long ago; nobody waits for this answer, which goes nowhere.
      appLog.info('sip_stale_invite_dropped', {
        ua_id: this.id,
        call_id: (request as { call_id?: string } | undefined)?.call_id,
        age_ms: staleMs,
      });
      try {
        session.terminate({ status_code: 408, reason_phrase: 'Request Timeout' });
      } catch {
        // Already gone.
      }
      return;
    }
    if (this.primarySession || this.consultSession || this.outgoingStarting) {
      try {
        session.terminate({ status_code: 486, reason_phrase: 'Busy Here' });
      } catch {
        // Already gone.
      }
      return;
    }
    const teamsOnline = useTeamsPresenceStore.getState().teamsOnline;
    const decision = decideAutoAnswer(requestHeaderReader(request), {
      teamsOnline,
      otherCall: usePhoneStore.getState().callState !== 'idle',
      registered: this.isRegistered(),
    });
    this.primarySession = session;
    this.setupSessionHandlers(session, 'primary');
    const identity = session.remote_identity;
    const number = callerNumberOf(identity?.uri?.user) || 'Unknown';
    const name = sanitizeCallerName(identity?.display_name) || number;
    const label = lookupQueueLabel(number) ?? '';
    usePhoneStore.setState({
      autoAnswered: decision.autoAnswer,
      callState: 'ringing',
      remoteNumber: number,
      remoteName: name,
      direction: 'inbound',
      queueLabel: label,
    });
    if (!label) {
      setTimeout(() => {
        const now = usePhoneStore.getState();
        if (now.callState !== 'ringing' || now.queueLabel || this.primarySession !== session) return;
        const late = lookupQueueLabel(number);
        if (late) usePhoneStore.setState({ queueLabel: late });
      }, QUEUE_LABEL_RETRY_MS);
    }
    forgetQueueLabel(number);

    const ring = () => {
      if (!useTeamsPresenceStore.getState().teamsOnline) {
        if (useSessionStore.getState().focusOnCall) {
          this.focusMain();
        } else {
          void this.showToast({
            title: 'Chamada Recebida',
            body: name !== number ? `${name} — ${number}` : number,
            type: 'call',
            ...(label ? { queueLabel: label } : {}),
            stillWanted: () =>
              this.primarySession === session && usePhoneStore.getState().callState === 'ringing',
          });
        }
      }
      this.playRingtone();
    };
    const callId = (request as { call_id?: string } | undefined)?.call_id;
    if (decision.autoAnswer) {
      appLog.info('sip_auto_answer_start', {
        ua_id: this.id,
        call_id: callId,
        ...(label ? { queue: label } : {}),
      });
      if (useSessionStore.getState().focusOnCall) this.focusMain();
      void this.autoAnswer(session, ring);
      return;
    }
    if (decision.requested && decision.skip) {
      appLog.info('sip_auto_answer_skipped', { ua_id: this.id, call_id: callId, reason: decision.skip });
    }
    ring();
  }

  /** Answers with a freshly opened microphone; whatever goes wrong while the call still rings makes it ring. */
  async autoAnswer(session: RTCSession, ring: () => void): Promise<void> {
    const C = session.C;
    const answeredByHand = () =>
      session.status === C.STATUS_ANSWERED ||
      session.status === C.STATUS_WAITING_FOR_ACK ||
      session.status === C.STATUS_CONFIRMED;
    const ended = () =>
      session.status === C.STATUS_TERMINATED ||
      session.status === C.STATUS_CANCELED ||
      (typeof session.isEnded === 'function' && session.isEnded());
    const current = () => !this.disposed && this.primarySession === session && !ended() && !answeredByHand();
    const abandon = (stage: string) => {
      const byHand = answeredByHand();
      appLog.info('sip_auto_answer_abandoned', {
        ua_id: this.id,
        stage,
        ended: ended(),
        answered_by_hand: byHand,
      });
      if (byHand && this.primarySession === session) usePhoneStore.setState({ autoAnswered: false });
    };
    const fallBack = (reason: string, extra: Record<string, unknown> = {}) => {
      appLog.info('sip_auto_answer_fallback', { ua_id: this.id, reason, ...extra });
      usePhoneStore.setState({ autoAnswered: false });
      ring();
    };
    try {
      let stream: MediaStream;
      try {
        stream = await openMicrophone(
          micConstraints(usePhoneStore.getState().audioInputDevice),
          AUTO_ANSWER_MIC_TIMEOUT_MS,
        );
      } catch (e) {
        if (current()) fallBack('microphone_unavailable', { message: errorMessage(e) });
        else abandon('microphone');
        return;
      }
      if (!current()) {
        stopStream(stream);
        abandon('microphone');
        return;
      }
      this.primaryOwnStream = stream;
      try {
        await this.answerSession(session, stream);
      } catch (e) {
        this.releaseOwnStream();
        if (current()) fallBack('answer_failed', { message: errorMessage(e) });
        return;
      }
      appLog.info('sip_auto_answered', { ua_id: this.id });
    } catch (e) {
      appLog.warn('sip_auto_answer_error', { ua_id: this.id, message: errorMessage(e) });
      if (current() && usePhoneStore.getState().autoAnswered) {
        this.releaseOwnStream();
        fallBack('error');
      }
    }
  }

  // ---------------------------------------------------------------- outgoing call

  async call(number: string): Promise<void> {
    if (!this.ua) throw new Error('User agent not initialized');
    if (this.primarySession || this.outgoingStarting) throw new Error('A call is already in progress');
    const destination = this.targetUri(number);
    usePhoneStore.setState({ callState: 'calling', remoteNumber: number, direction: 'outbound' });

    this.outgoingStarting = true;
    const constraints = micConstraints(usePhoneStore.getState().audioInputDevice);
    let stream: MediaStream;
    try {
      stream = await openMicrophone(constraints, OUTGOING_MIC_TIMEOUT_MS);
    } catch (e) {
      this.outgoingStarting = false;
      appLog.warn('sip_call_microphone_failed', { destination, message: errorMessage(e) });
      // The number and direction set above belong to a call that never existed.
      if (!this.primarySession) usePhoneStore.getState().resetCall();
      throw e;
    }
    this.outgoingStarting = false;

    if (this.disposed || !this.ua || this.primarySession) {
      stopStream(stream);
      appLog.info('sip_call_abandoned', { ua_id: this.id, destination, disposed: this.disposed });
      if (!this.primarySession) usePhoneStore.getState().setCallState('idle');
      throw new Error('The call was not placed');
    }

    try {
      const session = this.ua.call(destination, { mediaConstraints: constraints, mediaStream: stream });
      this.primarySession = session;
      this.primaryOwnStream = stream;
      this.setupSessionHandlers(session, 'primary');
    } catch (e) {
      appLog.warn('sip_call_failed', { destination, message: errorMessage(e) });
      stopStream(stream);
      this.primarySession = null;
      this.primaryOwnStream = null;
      usePhoneStore.getState().setCallState('idle');
      throw e;
    }
  }

  // ---------------------------------------------------------------- answer, hang up

  async answer(): Promise<void> {
    if (!this.primarySession) {
      appLog.warn('sip_answer_no_session');
      return;
    }
    await this.answerSession(this.primarySession);
  }

  async answerSession(session: RTCSession, stream?: MediaStream): Promise<void> {
    const C = session.C;
    if (
      session.status === C.STATUS_ANSWERED ||
      session.status === C.STATUS_WAITING_FOR_ACK ||
      session.status === C.STATUS_CONFIRMED
    ) {
      appLog.info('sip_answer_already_answered', { ua_id: this.id });
      return;
    }
    void this.closeToast(CALL_TOAST).catch(() => undefined);
    try {
      session.answer({
        mediaConstraints: micConstraints(usePhoneStore.getState().audioInputDevice),
        ...(stream ? { mediaStream: stream } : {}),
      });
    } catch (e) {
      appLog.warn('sip_answer_failed', { message: errorMessage(e) });
      throw e;
    }
  }

  async hangup(): Promise<void> {
    if (usePhoneStore.getState().conferenceActive) {
      appLog.info('sip_conference_end', { ua_id: this.id, reason: 'hangup_all' });
      await this.tearDownConferenceGraph();
      usePhoneStore.getState().setConferenceActive(false);
      if (this.consultSession) {
        try {
          this.consultSession.terminate();
        } catch (e) {
          appLog.warn('sip_conf_hangup_consult_terminate_failed', { message: errorMessage(e) });
        }
      }
      if (this.primarySession) {
        try {
          this.primarySession.terminate();
        } catch (e) {
          appLog.warn('sip_conf_hangup_primary_terminate_failed', { message: errorMessage(e) });
          this.cleanupPrimarySession();
        }
      }
      return;
    }
    if (this.consultSession) {
      this.cancelAttendedTransfer();
      return;
    }
    if (!this.primarySession) {
      usePhoneStore.getState().resetCall();
      return;
    }
    try {
      this.primarySession.terminate();
    } catch (e) {
      appLog.warn('sip_hangup_error', { message: errorMessage(e) });
      this.cleanupPrimarySession();
    }
  }

  // ---------------------------------------------------------------- transfers and conference

  /** Blind transfer: the primary party is referred to the number, and this leg ends once the REFER is accepted. */
  async transfer(number: string): Promise<void> {
    const session = this.primarySession;
    if (!session || !this.primaryConfirmed) throw new Error('No active call to transfer');
    const destination = this.targetUri(number);
    let subscriber: ReferSubscriberLike | null;
    try {
      subscriber = session.refer(destination) as unknown as ReferSubscriberLike | null;
      if (!subscriber) throw new Error('No active call to transfer');
    } catch (e) {
      appLog.warn('sip_transfer_failed', { destination, message: errorMessage(e) });
      throw e;
    }
    this.watchReferSubscriber(subscriber, 'primary', 'accepted-202');
  }

  /**
   * Follows a REFER until it settles: the primary call is ended at most once, on the 202 or on the final 2xx
   * NOTIFY as the mode says; a refusal leaves every call as it is and tells the user.
   */
  watchReferSubscriber(
    subscriber: ReferSubscriberLike | null | undefined,
    role: SessionRole,
    mode: ReferEndMode = 'final-notify',
  ): void {
    if (!subscriber) return;
    const referrer = this.primarySession;
    let settled = false;
    const end = (reason: string) => {
      if (settled) return;
      settled = true;
      appLog.debug('sip_refer_terminating_referrer', { role, reason });
      if (!referrer || this.primarySession !== referrer) return;
      try {
        referrer.terminate();
      } catch (e) {
        appLog.warn('sip_refer_terminate_failed', { message: errorMessage(e) });
      }
    };
    const fail = (event: unknown) => {
      if (settled) return;
      settled = true;
      appLog.warn('sip_refer_failed', { role, data: referFailureText(event) });
      void this.showToast({ title: 'Falha na transferência', body: TRANSFER_FAILED_TEXT }).catch(
        () => undefined,
      );
      // The toast above never opens over an active window, where the agent would otherwise learn nothing.
      if (this.isWindowActive()) showFlash(TRANSFER_FAILED_TEXT, 'error');
    };
    subscriber.on('requestSucceeded', () => {
      if (mode === 'accepted-202') end('accepted (202)');
    });
    subscriber.on('requestFailed', fail);
    subscriber.on('accepted', () => end('final NOTIFY 2xx'));
    subscriber.on('failed', fail);
  }

  /** Puts the primary call on hold and calls the number as the consultation call. */
  async startAttendedTransfer(number: string): Promise<void> {
    if (!this.ua) throw new Error('User agent not initialized');
    const primary = this.primarySession;
    if (!primary || !this.primaryConfirmed) throw new Error('No active call to transfer');
    if (this.consultSession) throw new Error('Attended transfer already in progress');
    const destination = this.targetUri(number);
    if (isSameNumber(number, usePhoneStore.getState().remoteNumber)) {
      appLog.info('sip_attended_transfer_duplicate_blocked', { ua_id: this.id, destination });
      throw new Error('duplicate_participant');
    }
    try {
      await whenReadyToReOffer(primary);
      primary.hold();
    } catch (e) {
      appLog.warn('sip_attended_transfer_hold_failed', { message: errorMessage(e) });
    }
    this.consultTarget = destination;
    usePhoneStore.setState({
      consultation: { state: 'calling', remoteNumber: number, remoteName: number, startTime: null },
      transferMode: 'consulting',
    });
    try {
      if (!this.ua) throw new Error('User agent not initialized');
      const session = this.ua.call(destination, {
        mediaConstraints: micConstraints(usePhoneStore.getState().audioInputDevice),
      });
      this.consultSession = session;
      this.setupSessionHandlers(session, 'consult');
    } catch (e) {
      appLog.warn('sip_consult_call_failed', { destination, message: errorMessage(e) });
      this.consultSession = null;
      this.consultTarget = null;
      usePhoneStore.setState({ consultation: null, transferMode: 'none' });
      try {
        primary.unhold();
      } catch {
        // The call goes on held; the user can still resume it.
      }
      throw e;
    }
  }

  /** Ends the consultation call only; its clean-up takes the primary call off hold. */
  cancelAttendedTransfer(): void {
    const consult = this.consultSession;
    if (!consult) return;
    try {
      consult.terminate();
    } catch (e) {
      appLog.warn('sip_consult_terminate_failed', { message: errorMessage(e) });
      this.cleanupConsultSession();
    }
  }

  /** Refers the primary party to the consulted one, replacing the consultation call. */
  async completeAttendedTransfer(): Promise<void> {
    const primary = this.primarySession;
    const consult = this.consultSession;
    if (!primary || !consult || !this.consultConfirmed) throw new Error('Consultation not ready to complete');
    if (!this.consultTarget) throw new Error('Missing consult target');
    let subscriber: ReferSubscriberLike | null;
    try {
      subscriber = primary.refer(this.consultTarget, {
        replaces: consult,
      }) as unknown as ReferSubscriberLike | null;
      if (!subscriber) throw new Error('Consultation not ready to complete');
    } catch (e) {
      appLog.warn('sip_attended_transfer_complete_failed', { message: errorMessage(e) });
      throw e;
    }
    this.watchReferSubscriber(subscriber, 'primary', 'final-notify');
  }

  /** Switches which of the two calls is on hold; the primary call's hold events move the active call. */
  async swapCalls(): Promise<void> {
    const primary = this.primarySession;
    const consult = this.consultSession;
    if (!primary || !consult) return;
    const [toHold, toResume] = usePhoneStore.getState().held ? [consult, primary] : [primary, consult];
    try {
      await whenReadyToReOffer(toHold);
      toHold.hold();
      await whenReadyToReOffer(toResume);
      toResume.unhold();
    } catch (e) {
      appLog.warn('sip_swap_failed', { message: errorMessage(e) });
    }
  }

  /**
   * Mixes the two calls here: each party is sent the user's microphone and the other party, and the user
   * hears both through the mixing context instead of the call audio element.
   */
  async mergeIntoConference(): Promise<void> {
    const primary = this.primarySession;
    const consult = this.consultSession;
    if (!primary || !consult) throw new Error('Both sessions required for conference');
    if (!this.primaryConfirmed || !this.consultConfirmed) {
      throw new Error('Both sessions must be confirmed before merging');
    }
    const store = usePhoneStore.getState();
    if (store.conferenceActive) {
      appLog.warn('sip_conference_already_active');
      return;
    }
    const pcA = primary.connection;
    const pcB = consult.connection;
    if (!pcA || !pcB) throw new Error('Missing peer connections');
    const receiverA = liveAudioReceiver(pcA);
    const receiverB = liveAudioReceiver(pcB);
    if (!receiverA || !receiverB) throw new Error('Could not find live audio receivers on both sessions');
    const senderA = audioSender(pcA);
    const senderB = audioSender(pcB);
    if (!senderA?.track || !senderB?.track) throw new Error('Could not find audio senders on both sessions');
    this.confOriginalPrimaryTrack = senderA.track;
    this.confOriginalConsultTrack = senderB.track;

    try {
      primary.unhold();
    } catch (e) {
      appLog.warn('sip_conf_primary_unhold_failed', { message: errorMessage(e) });
    }
    try {
      consult.unhold();
    } catch (e) {
      appLog.warn('sip_conf_consult_unhold_failed', { message: errorMessage(e) });
    }

    try {
      await mixConference(
        this,
        this.confOriginalPrimaryTrack,
        receiverA.track,
        receiverB.track,
        senderA,
        senderB,
      );
      usePhoneStore.setState({ conferenceActive: true, transferMode: 'none', held: false });
      appLog.info('sip_conference_start', { ua_id: this.id });
    } catch (e) {
      appLog.error('sip_conference_setup_failed', { message: errorMessage(e) });
      await this.tearDownConferenceGraph();
      throw e;
    }
  }

  /**
   * Undoes the mixing: each call still up sends its own microphone track again, the graph closes, and the
   * call audio element plays again. Every end of a conference comes through here.
   */
  async tearDownConferenceGraph(): Promise<void> {
    await unmixConference(this);
  }

  /** Unmixes, hangs up the second party and stays in the call with the first. */
  async endConference(): Promise<void> {
    if (!usePhoneStore.getState().conferenceActive) return;
    await this.tearDownConferenceGraph();
    usePhoneStore.getState().setConferenceActive(false);
    appLog.info('sip_conference_end', { ua_id: this.id, reason: 'user' });
    if (this.consultSession) {
      try {
        this.consultSession.terminate();
      } catch (e) {
        appLog.warn('sip_conf_end_consult_terminate_failed', { message: errorMessage(e) });
      }
    }
  }

  // ---------------------------------------------------------------- hold, mute, DTMF

  async hold(): Promise<void> {
    const session = this.activeSession;
    if (!session || !this.activeConfirmed) return;
    try {
      await whenReadyToReOffer(session);
      session.hold();
    } catch (e) {
      appLog.warn('sip_hold_failed', { message: errorMessage(e) });
      throw e;
    }
  }

  async unhold(): Promise<void> {
    const session = this.activeSession;
    if (!session || !this.activeConfirmed) return;
    try {
      await whenReadyToReOffer(session);
      session.unhold();
    } catch (e) {
      appLog.warn('sip_unhold_failed', { message: errorMessage(e) });
      throw e;
    }
  }

  setMuted(muted: boolean): void {
    if (usePhoneStore.getState().conferenceActive && this.confMicGain) {
      this.confMicGain.gain.value = muted ? 0 : 1;
      usePhoneStore.getState().setMuted(muted);
      return;
    }
    const session = this.activeSession;
    if (!session || !this.activeConfirmed) return;
    if (muted) session.mute({ audio: true });
    else session.unmute({ audio: true });
  }

  sendDTMF(tone: string): void {
    const session = this.activeSession;
    if (!session || !this.activeConfirmed) return;
    try {
      session.sendDTMF(tone);
    } catch (e) {
      appLog.warn('sip_dtmf_failed', { digit: tone, message: errorMessage(e) });
    }
  }

  getMicTrack(): MediaStreamTrack | null {
    if (usePhoneStore.getState().conferenceActive) return this.confOriginalPrimaryTrack;
    const session = this.activeSession;
    if (!session || !this.activeConfirmed) return null;
    return audioSenderTrack(session);
  }

  // ---------------------------------------------------------------- session events

  isConfirmed(role: SessionRole): boolean {
    return role === 'primary' ? this.primaryConfirmed : this.consultConfirmed;
  }

  private setConfirmed(role: SessionRole, value: boolean): void {
    if (role === 'primary') this.primaryConfirmed = value;
    else this.consultConfirmed = value;
  }

  setupSessionHandlers(session: RTCSession, role: SessionRole): void {
    this.setConfirmed(role, false);
    const store = () => usePhoneStore.getState();
    sendOnHostCandidates(session);

    session.on('sdp', (e) => {
      if (e.originator !== 'local') return;
      const fixed = fixSdpAnyAddress(e.sdp);
      if (fixed !== e.sdp) {
        appLog.info('sip_sdp_any_address_replaced', { ua_id: this.id, role, type: e.type });
        e.sdp = fixed;
      }
    });
    session.on('peerconnection', (e) => {
      appLog.debug('sip_session_peerconnection', { role });
      e.peerconnection.addEventListener('track', (t: RTCTrackEvent) => {
        appLog.debug('sip_session_track', { role, kind: t.track.kind, streams: t.streams.length });
        if (t.track.kind === 'audio' && this.activeSession === session) {
          this.attachRemoteAudio(t.streams[0] ?? new MediaStream([t.track]));
        }
      });
    });
    session.on('progress', () => {
      appLog.debug('sip_session_progress', { role, direction: session.direction });
      if (session.direction !== 'outgoing') return;
      if (role === 'primary') store().setCallState('connecting');
      else store().updateConsultation({ state: 'connecting' });
      this.playRingback();
    });
    session.on('accepted', () => {
      appLog.debug('sip_session_accepted', { role });
      this.stopRingtone();
      this.stopRingback();
      if (role === 'primary') usePhoneStore.setState({ callState: 'connected', callStartTime: new Date() });
      else store().updateConsultation({ state: 'connected', startTime: new Date() });
      this.ensureRemoteAudio(session);
    });
    session.on('confirmed', () => {
      appLog.debug('sip_session_confirmed', { role });
      this.setConfirmed(role, true);
      this.ensureRemoteAudio(session);
      this.microphone.watch();
      if (role === 'consult' && store().consultIntent === 'conference') {
        appLog.info('sip_conference_auto_merge', { ua_id: this.id });
        setTimeout(() => {
          Promise.resolve()
            .then(() => this.mergeIntoConference())
            .catch((err: unknown) => {
              appLog.warn('sip_conference_auto_merge_failed', { message: errorMessage(err) });
            });
        }, 0);
      }
    });
    session.on('ended', (e) => {
      appLog.info('sip_session_ended', { role, ...endFields(e as EndInfo) });
      this.cleanupRole(session, role);
    });
    session.on('failed', (e) => {
      const info = e as EndInfo;
      appLog.warn('sip_session_failed', { role, ...endFields(info) });
      // A call the far side or the server refused: the user is told why, not only the log.
      if (role === 'primary' && session.direction === 'outgoing' && info?.originator !== 'local') {
        reportCallFailure(callRefusedText(info?.message?.status_code, info?.cause));
      }
      this.cleanupRole(session, role);
    });
    session.on('hold', () => {
      if (role === 'primary') store().setHeld(true);
    });
    session.on('unhold', () => {
      if (role === 'primary') store().setHeld(false);
      this.ensureRemoteAudio(session);
    });
    session.on('muted', (e) => {
      if (role === 'primary' && e?.audio) store().setMuted(true);
    });
    session.on('unmuted', (e) => {
      if (role === 'primary' && e?.audio) store().setMuted(false);
    });
  }

  /** A late event of a call that was already replaced must not clean up its successor. */
  private cleanupRole(session: RTCSession, role: SessionRole): void {
    if (role === 'primary' && this.primarySession === session) this.cleanupPrimarySession();
    else if (role === 'consult' && this.consultSession === session) this.cleanupConsultSession();
  }

  cleanupPrimarySession(): void {
    this.stopRingtone();
    this.stopRingback();
    void this.closeToast(CALL_TOAST).catch(() => undefined);
    const store = usePhoneStore.getState();
    if (store.conferenceActive) {
      void this.tearDownConferenceGraph();
      store.setConferenceActive(false);
      appLog.info('sip_conference_end', { ua_id: this.id, reason: 'primary_leg_dropped' });
    }
    if (this.consultSession) {
      try {
        this.consultSession.terminate();
      } catch {
        // Already over.
      }
      this.consultSession = null;
      this.consultConfirmed = false;
      this.consultTarget = null;
    }
    const audio = remoteAudioElement();
    if (audio) {
      audio.pause();
      audio.srcObject = null;
    }
    if (this.primarySession) stopSentTracks(this.primarySession);
    this.releaseOwnStream();
    this.microphone.stop();
    this.primarySession = null;
    this.primaryConfirmed = false;
    usePhoneStore.getState().resetCall();
  }

  cleanupConsultSession(): void {
    this.stopRingback();
    const store = usePhoneStore.getState();
    if (store.conferenceActive) {
      void this.tearDownConferenceGraph();
      store.setConferenceActive(false);
      appLog.info('sip_conference_end', { ua_id: this.id, reason: 'consult_leg_dropped' });
    }
    if (this.consultSession) stopSentTracks(this.consultSession);
    this.consultSession = null;
    this.consultConfirmed = false;
    this.consultTarget = null;
    usePhoneStore.setState({ consultation: null, transferMode: 'none' });
    const primary = this.primarySession;
    if (primary && this.primaryConfirmed) {
      try {
        primary.unhold();
      } catch (e) {
        appLog.warn('sip_unhold_after_consult_failed', { message: errorMessage(e) });
      }
      this.ensureRemoteAudio(primary);
    }
  }

  releaseOwnStream(): void {
    stopStream(this.primaryOwnStream);
    this.primaryOwnStream = null;
  }

  // ---------------------------------------------------------------- remote audio

  attachRemoteAudio(stream: MediaStream): void {
    attachRemoteAudio(stream);
  }

  ensureRemoteAudio(session: RTCSession): void {
    ensureRemoteAudio(session, this.activeSession === session);
  }

  // ---------------------------------------------------------------- call tones

  playRingtone(): void {
    playRingtone();
  }

  stopRingtone(): void {
    stopRingtone();
  }

  playRingback(): void {
    playRingback(this);
  }

  stopRingback(): void {
    stopRingback(this);
  }
}

/** The failure event of a REFER as one line: the NOTIFY's status line, or the answer's status, or the cause. */
function referFailureText(event: unknown): string | null {
  const e = (event ?? {}) as {
    status_line?: { status_code?: number; reason_phrase?: string };
    response?: { status_code?: number; reason_phrase?: string } | null;
    cause?: string;
  };
  const parts: string[] = [];
  const status = e.status_line ?? e.response;
  if (status?.status_code) parts.push(`${status.status_code} ${status.reason_phrase ?? ''}`.trim());
  if (e.cause) parts.push(e.cause);
  return parts.length ? parts.join(' · ') : null;
}

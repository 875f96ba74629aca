/**
 * The running call's microphone. A microphone chosen by hand that goes away mid-call (a headset unplugged)
 * ends its track, and the call would go on sending silence with nothing said: here the calls take the
 * system's default microphone, or the next one there is, in the very senders they use (no new negotiation),
 * and the call panel is told which one it now is, or that there is none.
 */
import { create } from 'zustand';
import { invoke } from '../../core/host/index';
import { appLog } from '../../core/log/appLog';
import {
  AUTO_ANSWER_MIC_TIMEOUT_MS,
  DEFAULT_AUDIO_DEVICE,
  errorMessage,
  openMicrophone,
  stopStream,
} from './audio';

/**
 * How often a running call looks at the device list. On some systems the engine learns of a vanished
 * device only when somebody lists the devices: the look is what ends the dead track, so the call can heal.
 */
export const CALL_MIC_CHECK_MS = 1000;

export type CallMicStatus = 'chosen' | 'replaced' | 'missing';

export interface CallMicState {
  status: CallMicStatus;
  /** The name of the microphone that went away; empty when the system gave none. */
  lost: string;
  /** The name of the microphone the call uses now; empty when the system gave none. */
  current: string;
}

export const useCallMicStore = create<CallMicState>()(() => ({ status: 'chosen', lost: '', current: '' }));

/** The panel's line for the call's microphone, or null while it is the one chosen. */
export function callMicNotice(state: CallMicState): string | null {
  if (state.status === 'missing') return 'Nenhum microfone conectado · quem está do outro lado não ouve você';
  if (state.status !== 'replaced') return null;
  const now = state.current ? `o microfone ${state.current}` : 'o microfone padrão do sistema';
  const lost = state.lost ? `${state.lost} foi desconectado` : 'o microfone escolhido foi desconectado';
  return `Usando ${now} · ${lost}`;
}

type AudioCtx = Pick<AudioContext, 'createMediaStreamSource'>;

/** What of the engine this needs: its calls, and the conference graph that mixes the microphone in. */
export interface MicCalls {
  primarySession: { connection?: RTCPeerConnection | null } | null;
  consultSession: { connection?: RTCPeerConnection | null } | null;
  confContext: AudioCtx | null;
  confMicSource: MediaStreamAudioSourceNode | null;
  confMicGain: GainNode | null;
  confOriginalPrimaryTrack: MediaStreamTrack | null;
  confOriginalConsultTrack: MediaStreamTrack | null;
}

/** One place a microphone track is sent from, and how a new track takes its place there. */
interface MicSlot {
  track: MediaStreamTrack;
  replace(track: MediaStreamTrack): Promise<void>;
}

function senderSlot(session: MicCalls['primarySession']): MicSlot | null {
  const pc = session?.connection;
  if (!pc || pc.signalingState === 'closed') return null;
  const sender = pc.getSenders().find((s) => s.track?.kind === 'audio');
  if (!sender?.track) return null;
  return { track: sender.track, replace: (t) => sender.replaceTrack(t) };
}

/**
 * During a conference the calls send mixed tracks that never end; the microphone is the track the graph
 * takes in (and gives back to the senders when the conference ends).
 */
function micSlots(calls: MicCalls): MicSlot[] {
  if (calls.confContext) {
    const slots: MicSlot[] = [];
    const primary = calls.confOriginalPrimaryTrack;
    if (primary) {
      slots.push({
        track: primary,
        replace: async (t) => {
          calls.confOriginalPrimaryTrack = t;
          const context = calls.confContext;
          const gain = calls.confMicGain;
          if (!context || !gain) return;
          try {
            calls.confMicSource?.disconnect();
          } catch {
            // Never connected.
          }
          calls.confMicSource = context.createMediaStreamSource(new MediaStream([t]));
          calls.confMicSource.connect(gain);
        },
      });
    }
    const consult = calls.confOriginalConsultTrack;
    if (consult) {
      slots.push({
        track: consult,
        replace: async (t) => {
          calls.confOriginalConsultTrack = t;
        },
      });
    }
    return slots;
  }
  return [senderSlot(calls.primarySession), senderSlot(calls.consultSession)].filter(
    (s): s is MicSlot => s !== null,
  );
}

export interface CallMicrophoneDeps {
  listDevices?: () => Promise<MediaDeviceInfo[]>;
  open?: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  /** The system's name of its default microphone, when a track opened on it carries none. */
  defaultName?: () => Promise<string>;
}

const listDevicesDefault = async (): Promise<MediaDeviceInfo[]> =>
  (await navigator.mediaDevices?.enumerateDevices?.()) ?? [];

const hostDefaultName = async (): Promise<string> => {
  const state = await invoke<{ found?: boolean; name?: string } | null>('mic_system_state', { label: null });
  return state?.found && state.name ? state.name : '';
};

/** Device ids that are no particular device. */
const ALIASES = new Set([DEFAULT_AUDIO_DEVICE, 'communications', '']);

export class CallMicrophone {
  private timer: ReturnType<typeof setInterval> | null = null;
  private healing = false;
  private again = false;
  private readonly watched = new WeakSet<MediaStreamTrack>();
  /** Tracks opened here; stopped when the call is over, wherever they were sent from by then. */
  private readonly opened = new Set<MediaStreamTrack>();
  private readonly listDevices: () => Promise<MediaDeviceInfo[]>;
  private readonly open: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  private readonly defaultName: () => Promise<string>;

  constructor(
    private readonly calls: MicCalls,
    deps: CallMicrophoneDeps = {},
  ) {
    this.listDevices = deps.listDevices ?? listDevicesDefault;
    this.open = deps.open ?? ((c) => openMicrophone(c, AUTO_ANSWER_MIC_TIMEOUT_MS));
    this.defaultName = deps.defaultName ?? hostDefaultName;
  }

  /** From a call's start on (again for each call that joins): keeps an eye on every microphone it sends. */
  watch(): void {
    if (this.timer === null) this.timer = setInterval(() => this.checkNow(), CALL_MIC_CHECK_MS);
    this.checkNow();
  }

  private checkNow(): void {
    this.check().catch((e: unknown) =>
      appLog.warn('audio_call_microphone_check_failed', { message: errorMessage(e) }),
    );
  }

  /** The calls are over: no more looking, every track opened here stopped, the panel's line gone. */
  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    for (const t of this.opened) t.stop();
    this.opened.clear();
    useCallMicStore.setState({ status: 'chosen', lost: '', current: '' });
  }

  /** Lists the devices (which lets a vanished one end its track), then heals the slots whose track ended. */
  async check(): Promise<void> {
    if (this.healing) {
      this.again = true;
      return;
    }
    this.healing = true;
    try {
      let devices: MediaDeviceInfo[] = [];
      try {
        devices = await this.listDevices();
      } catch (e) {
        appLog.warn('audio_enumerate_failed', { message: errorMessage(e) });
      }
      if (this.timer === null) return;
      const slots = micSlots(this.calls);
      for (const slot of slots) this.listen(slot.track);
      const dead = slots.filter((s) => s.track.readyState === 'ended');
      if (dead.length) await this.heal(dead, devices);
    } finally {
      this.healing = false;
    }
    if (this.again) {
      this.again = false;
      await this.check();
    }
  }

  private listen(track: MediaStreamTrack): void {
    if (this.watched.has(track)) return;
    this.watched.add(track);
    track.addEventListener?.('ended', () => this.checkNow());
  }

  private async heal(dead: MicSlot[], devices: MediaDeviceInfo[]): Promise<void> {
    const state = useCallMicStore.getState();
    const gone = dead[0].track;
    // A track opened here on the default device carries no name: it is the one the panel named.
    const lost =
      state.status === 'missing' ? state.lost : gone.label || (this.opened.has(gone) ? state.current : '');
    const stream = await this.firstMicrophone(devices);
    if (this.timer === null) {
      stopStream(stream);
      return;
    }
    const track = stream?.getAudioTracks()[0];
    if (!stream || !track) {
      stopStream(stream);
      if (state.status !== 'missing') appLog.warn('audio_call_microphone_missing', { lost });
      useCallMicStore.setState({ status: 'missing', lost, current: '' });
      return;
    }
    for (const [i, slot] of dead.entries()) {
      // Each place sends a track of its own: ending one call must not silence the other.
      const next = i === 0 ? track : track.clone();
      next.enabled = slot.track.enabled;
      this.opened.add(next);
      this.listen(next);
      try {
        await slot.replace(next);
      } catch (e) {
        appLog.warn('audio_call_microphone_replace_failed', { message: errorMessage(e) });
      }
    }
    let current = track.label;
    if (!current) current = await this.defaultName().catch(() => '');
    appLog.info('audio_call_microphone_replaced', { lost, current });
    useCallMicStore.setState({ status: 'replaced', lost, current });
  }

  /** The system's default microphone, else each other one listed, in the list's order. */
  private async firstMicrophone(devices: MediaDeviceInfo[]): Promise<MediaStream | null> {
    const tries: MediaStreamConstraints[] = [{ audio: true, video: false }];
    for (const d of devices) {
      if (d.kind === 'audioinput' && !ALIASES.has(d.deviceId)) {
        tries.push({ audio: { deviceId: { exact: d.deviceId } }, video: false });
      }
    }
    for (const constraints of tries) {
      try {
        const stream = await this.open(constraints);
        if (stream.getAudioTracks().some((t) => t.readyState === 'live')) return stream;
        stopStream(stream);
      } catch {
        // The next one, then.
      }
    }
    return null;
  }
}

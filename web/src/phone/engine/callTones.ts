/**
 * The call tones: the ringtone of an incoming call (the page's audio element, looped, on the chosen
 * output) and the ringback of an outgoing one, made here: 425 Hz, one second on and four off.
 */
import { appLog } from '../../core/log/appLog';
import { applySinkId, errorMessage } from './audio';
import { usePhoneStore } from './phoneStore';

const RINGBACK_FREQUENCY_HZ = 425;
const RINGBACK_PERIOD_MS = 5000;

type AudioContextCtor = typeof AudioContext;

/** Where the engine keeps the ringback's graph and timer. */
export interface RingbackState {
  ringbackContext: AudioContext | null;
  ringbackGain: GainNode | null;
  ringbackOsc: OscillatorNode | null;
  ringbackInterval: ReturnType<typeof setInterval> | null;
}

export function playRingtone(): void {
  const el = document.getElementById('ringtone') as HTMLAudioElement | null;
  if (!el) return;
  void applySinkId(el, usePhoneStore.getState().audioOutputDevice);
  el.loop = true;
  try {
    const started = el.play();
    if (started && typeof started.catch === 'function') {
      started.catch((e: unknown) => appLog.warn('sip_ringtone_play_failed', { message: errorMessage(e) }));
    }
  } catch (e) {
    appLog.warn('sip_ringtone_play_failed', { message: errorMessage(e) });
  }
}

export function stopRingtone(): void {
  const el = document.getElementById('ringtone') as HTMLAudioElement | null;
  if (!el) return;
  el.pause();
  el.currentTime = 0;
}

/** 425 Hz, one second on and four off, with 20 ms ramps so the tone does not click. */
export function playRingback(state: RingbackState): void {
  stopRingback(state);
  try {
    const Ctor = (globalThis as { AudioContext?: AudioContextCtor }).AudioContext;
    if (!Ctor) throw new Error('Web Audio unavailable');
    const context = new Ctor();
    const gain = context.createGain();
    gain.gain.value = 0;
    gain.connect(context.destination);
    const osc = context.createOscillator();
    osc.type = 'sine';
    osc.frequency.value = RINGBACK_FREQUENCY_HZ;
    osc.connect(gain);
    osc.start();
    state.ringbackContext = context;
    state.ringbackGain = gain;
    state.ringbackOsc = osc;
    const burst = () => {
      const ctx = state.ringbackContext;
      const g = state.ringbackGain;
      if (!ctx || !g) return;
      const t = ctx.currentTime;
      g.gain.cancelScheduledValues(t);
      g.gain.setValueAtTime(g.gain.value, t);
      g.gain.linearRampToValueAtTime(0.2, t + 0.02);
      g.gain.setValueAtTime(0.2, t + 1);
      g.gain.linearRampToValueAtTime(0, t + 1.02);
    };
    burst();
    state.ringbackInterval = setInterval(burst, RINGBACK_PERIOD_MS);
  } catch (e) {
    appLog.warn('sip_ringback_play_failed', { message: errorMessage(e) });
    stopRingback(state);
  }
}

export function stopRingback(state: RingbackState): void {
  if (state.ringbackInterval !== null) clearInterval(state.ringbackInterval);
  state.ringbackInterval = null;
  try {
    state.ringbackOsc?.stop();
  } catch {
    // Never started or already stopped.
  }
  const context = state.ringbackContext;
  if (context) {
    try {
      void context.close().catch(() => undefined);
    } catch {
      // Already closed.
    }
  }
  state.ringbackContext = null;
  state.ringbackOsc = null;
  state.ringbackGain = null;
}

import { useEffect, useState } from 'react';
import { appLog } from '../../../core/log/appLog';
import { micConstraints } from '../../../phone/engine/audio';

export const METER_FFT_SIZE = 512;
export const METER_SMOOTHING = 0.5;
export const METER_GAIN = 220;

/** 0 to 100 from the root mean square of samples between −1 and 1. */
export function meterLevel(rms: number): number {
  return Math.min(100, Math.round(rms * METER_GAIN));
}

export function rmsOf(samples: Float32Array): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i++) sum += samples[i] * samples[i];
  return samples.length ? Math.sqrt(sum / samples.length) : 0;
}

function messageOf(error: unknown): string {
  // A refusal comes as a DOMException, which not every engine makes an Error.
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : String(error);
}

/** The live level of one microphone while `active`; it holds the microphone open meanwhile. */
export function useMicLevel(deviceId: string, active: boolean): number {
  // Kept with the device it was measured on, so that a switch never shows the old device's level.
  const [reading, setReading] = useState<{ deviceId: string; level: number }>({ deviceId, level: 0 });

  useEffect(() => {
    if (!active) return undefined;
    let stopped = false;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    let frame = 0;
    let last = -1;

    void (async () => {
      let captured: MediaStream;
      try {
        captured = await navigator.mediaDevices.getUserMedia(micConstraints(deviceId));
      } catch (e) {
        if (!stopped) appLog.warn('mic_level_capture_failed', { device_id: deviceId, message: messageOf(e) });
        return;
      }
      if (stopped) {
        for (const track of captured.getTracks()) track.stop();
        return;
      }
      stream = captured;
      context = new AudioContext();
      void context.resume?.().catch(() => undefined);
      const analyser = context.createAnalyser();
      analyser.fftSize = METER_FFT_SIZE;
      analyser.smoothingTimeConstant = METER_SMOOTHING;
      context.createMediaStreamSource(captured).connect(analyser);
      const samples = new Float32Array(METER_FFT_SIZE);
      const tick = () => {
        if (stopped) return;
        analyser.getFloatTimeDomainData(samples);
        const level = meterLevel(rmsOf(samples));
        if (level !== last) {
          last = level;
          setReading({ deviceId, level });
        }
        frame = requestAnimationFrame(tick);
      };
      frame = requestAnimationFrame(tick);
    })();

    return () => {
      stopped = true;
      cancelAnimationFrame(frame);
      for (const track of stream?.getTracks() ?? []) track.stop();
      void context?.close().catch(() => undefined);
    };
  }, [deviceId, active]);

  return active && reading.deviceId === deviceId ? reading.level : 0;
}

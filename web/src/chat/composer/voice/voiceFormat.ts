import { micConstraints } from '../../../phone/engine/audio';
import { usePhoneStore } from '../../../phone/engine/phoneStore';

export const VOICE_MAX_SECONDS = 600;
export const VOICE_MIME_TYPES = [
  'audio/ogg;codecs=opus',
  'audio/webm;codecs=opus',
  'audio/webm',
  'audio/mp4',
] as const;
export const VOICE_BITS_PER_SECOND = 32_000;
export const VOICE_CHUNK_MS = 250;
export const VOICE_TICK_MS = 250;

/** The first format this platform records, or "" when it records none. */
export function pickVoiceMimeType(): string {
  if (typeof MediaRecorder === 'undefined' || typeof MediaRecorder.isTypeSupported !== 'function') return '';
  return VOICE_MIME_TYPES.find((t) => MediaRecorder.isTypeSupported(t)) ?? '';
}

export function voiceFileExtension(containerType: string): string {
  if (containerType.startsWith('audio/ogg')) return 'ogg';
  if (containerType.startsWith('audio/mp4')) return 'm4a';
  return 'webm';
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** audio-YYYYMMDD-HHMMSS.ext in local time: the pattern the message rules know as a generated name. */
export function voiceFileName(containerType: string, at: Date = new Date()): string {
  const day = `${at.getFullYear()}${pad2(at.getMonth() + 1)}${pad2(at.getDate())}`;
  const time = `${pad2(at.getHours())}${pad2(at.getMinutes())}${pad2(at.getSeconds())}`;
  return `audio-${day}-${time}.${voiceFileExtension(containerType)}`;
}

function errorName(error: unknown): string {
  return error && typeof error === 'object' && 'name' in error
    ? String((error as { name: unknown }).name)
    : '';
}

/** The call microphone; when that device is gone, any microphone. */
export async function openVoiceInput(): Promise<MediaStream> {
  const media = navigator.mediaDevices;
  try {
    return await media.getUserMedia(micConstraints(usePhoneStore.getState().audioInputDevice));
  } catch (error) {
    const name = errorName(error);
    if (name !== 'OverconstrainedError' && name !== 'NotFoundError') throw error;
    return media.getUserMedia({ audio: true, video: false });
  }
}

export function microphoneErrorText(error: unknown): string {
  const name = errorName(error);
  return name === 'NotAllowedError' || name === 'SecurityError'
    ? 'Sem permissão para usar o microfone.'
    : 'Não foi possível abrir o microfone.';
}

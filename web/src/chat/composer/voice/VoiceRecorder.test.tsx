import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { usePhoneStore } from '../../../phone/engine/phoneStore';
import { VoiceRecorder, VOICE_SEND_FAILED } from './VoiceRecorder';
import { openVoiceInput, pickVoiceMimeType, voiceFileName } from './voiceFormat';

class FakeRecorder {
  static supported: string[] = [];
  static last: FakeRecorder | null = null;
  static isTypeSupported(type: string) {
    return FakeRecorder.supported.includes(type);
  }
  state: 'inactive' | 'recording' = 'inactive';
  ondataavailable: ((e: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(
    readonly stream: MediaStream,
    readonly options: MediaRecorderOptions,
  ) {
    FakeRecorder.last = this;
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob(['opus-bytes']) });
    this.onstop?.();
  }
}

function fakeStream() {
  const track = { stop: vi.fn(), kind: 'audio' };
  return {
    stream: { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream,
    track,
  };
}

function named(name: string): Error {
  const e = new Error(name);
  e.name = name;
  return e;
}

let getUserMedia: ReturnType<typeof vi.fn>;

beforeEach(() => {
  FakeRecorder.supported = ['audio/webm;codecs=opus', 'audio/webm'];
  FakeRecorder.last = null;
  vi.stubGlobal('MediaRecorder', FakeRecorder);
  getUserMedia = vi.fn();
  Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia }, configurable: true });
  URL.createObjectURL = vi.fn(() => 'blob:voice');
  URL.revokeObjectURL = vi.fn();
  usePhoneStore.setState({ audioInputDevice: 'headset-1' });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('recording format', () => {
  it.each([
    [['audio/ogg;codecs=opus', 'audio/webm;codecs=opus'], 'audio/ogg;codecs=opus', 'ogg'],
    [['audio/webm;codecs=opus'], 'audio/webm;codecs=opus', 'webm'],
    [['audio/webm'], 'audio/webm', 'webm'],
    [['audio/mp4'], 'audio/mp4', 'm4a'],
  ])('supported %j records %s into .%s', (supported, picked, ext) => {
    FakeRecorder.supported = supported;
    expect(pickVoiceMimeType()).toBe(picked);
    expect(voiceFileName(picked.split(';')[0], new Date(2026, 0, 2, 3, 4, 5))).toBe(
      `audio-20260102-030405.${ext}`,
    );
  });

  it('records nothing without a format or without MediaRecorder', async () => {
    FakeRecorder.supported = [];
    expect(pickVoiceMimeType()).toBe('');
    render(<VoiceRecorder onSend={vi.fn()} onClose={vi.fn()} />);
    expect(await screen.findByText('Este navegador não grava áudio.')).toBeTruthy();
    expect(getUserMedia).not.toHaveBeenCalled();
    vi.stubGlobal('MediaRecorder', undefined);
    expect(pickVoiceMimeType()).toBe('');
  });
});

describe('openVoiceInput', () => {
  it.each(['OverconstrainedError', 'NotFoundError'])('falls back to any microphone on %s', async (name) => {
    const { stream } = fakeStream();
    getUserMedia.mockRejectedValueOnce(named(name)).mockResolvedValueOnce(stream);
    await expect(openVoiceInput()).resolves.toBe(stream);
    expect(getUserMedia.mock.calls).toEqual([
      [{ audio: { deviceId: { exact: 'headset-1' } }, video: false }],
      [{ audio: true, video: false }],
    ]);
  });

  it('passes other errors on', async () => {
    getUserMedia.mockRejectedValueOnce(named('NotAllowedError'));
    await expect(openVoiceInput()).rejects.toThrow('NotAllowedError');
    expect(getUserMedia).toHaveBeenCalledTimes(1);
  });

  it('shows the permission text when the microphone is refused', async () => {
    getUserMedia.mockRejectedValueOnce(named('NotAllowedError'));
    render(<VoiceRecorder onSend={vi.fn()} onClose={vi.fn()} />);
    expect(await screen.findByText('Sem permissão para usar o microfone.')).toBeTruthy();
  });
});

describe('VoiceRecorder', () => {
  it('stops by itself at 600 s and previews 00:10:00, sending nothing', async () => {
    vi.useFakeTimers();
    const { stream, track } = fakeStream();
    getUserMedia.mockResolvedValue(stream);
    const onSend = vi.fn();
    render(<VoiceRecorder onSend={onSend} onClose={vi.fn()} />);
    await act(async () => {});
    expect(FakeRecorder.last?.options).toEqual({
      mimeType: 'audio/webm;codecs=opus',
      audioBitsPerSecond: 32000,
    });
    expect(screen.getByTitle('Parar e ouvir')).toBeTruthy();
    await act(async () => {
      vi.advanceTimersByTime(600_000);
    });
    expect(FakeRecorder.last?.state).toBe('inactive');
    expect(screen.queryByTitle('Parar e ouvir')).toBeNull();
    expect(screen.getByTitle('Ouvir')).toBeTruthy();
    expect(screen.getByTestId('voice-elapsed').textContent).toBe('00:10:00');
    expect(track.stop).toHaveBeenCalled();
    expect(onSend).not.toHaveBeenCalled();
  });

  it('releases a stream that arrives after the recorder closed', async () => {
    const { stream, track } = fakeStream();
    let resolve: (s: MediaStream) => void = () => undefined;
    getUserMedia.mockReturnValue(new Promise((r) => (resolve = r)));
    const view = render(<VoiceRecorder onSend={vi.fn()} onClose={vi.fn()} />);
    view.unmount();
    await act(async () => resolve(stream));
    expect(track.stop).toHaveBeenCalled();
    expect(FakeRecorder.last).toBeNull();
  });

  it('discarding while recording sends nothing and releases the microphone', async () => {
    const { stream, track } = fakeStream();
    getUserMedia.mockResolvedValue(stream);
    const onSend = vi.fn();
    const onClose = vi.fn();
    const view = render(<VoiceRecorder onSend={onSend} onClose={onClose} />);
    await act(async () => {});
    fireEvent.click(screen.getByTitle('Cancelar gravação'));
    expect(onClose).toHaveBeenCalled();
    view.unmount();
    expect(track.stop).toHaveBeenCalled();
    expect(onSend).not.toHaveBeenCalled();
  });

  it('sends straight from recording; a refused send returns to the preview and can be sent again', async () => {
    const { stream } = fakeStream();
    getUserMedia.mockResolvedValue(stream);
    const onSend = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    const onClose = vi.fn();
    render(<VoiceRecorder onSend={onSend} onClose={onClose} />);
    await act(async () => {});
    await act(async () => {
      fireEvent.click(screen.getByTitle('Enviar áudio'));
    });
    const file = onSend.mock.calls[0][0] as File;
    expect(file.name).toMatch(/^audio-\d{8}-\d{6}\.webm$/);
    expect(file.type).toBe('audio/webm');
    expect(await screen.findByText(VOICE_SEND_FAILED)).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => {
      fireEvent.click(screen.getByTitle('Enviar áudio'));
    });
    expect(onSend).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

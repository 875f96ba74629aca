import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import type { HubListener } from '../../realtime/coordinationClient';
import { useSessionStore } from '../../session/sessionStore';

const api = vi.hoisted(() => ({
  voicemailMessages: vi.fn(),
  voicemailMarkRead: vi.fn(),
  voicemailDelete: vi.fn(),
}));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));

import { VoicemailPage } from './VoicemailPage';

const box = () => [
  {
    id: 11,
    caller_name: 'Paula Reis',
    caller_number: '1190',
    received_at: new Date().toISOString(),
    duration: 12,
    is_read: false,
    is_urgent: true,
  },
  {
    id: 12,
    caller_name: '<unknown>',
    caller_number: '11955550000',
    received_at: new Date().toISOString(),
    duration: 3,
    is_read: false,
    is_urgent: false,
  },
  {
    id: 13,
    caller_name: '',
    caller_number: '',
    received_at: new Date().toISOString(),
    duration: 5,
    is_read: true,
    is_urgent: false,
  },
];

// jsdom's Blob and the runtime's Response do not mix, so the fetch answers with the little the page reads.
const audioAnswer = (status: number) =>
  ({ ok: status >= 200 && status < 300, status, blob: async () => new Blob(['RIFF']) }) as Response;

let created: string[];
let revoked: string[];
let fetchAudio: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.clearAllMocks();
  created = [];
  revoked = [];
  api.voicemailMessages.mockResolvedValue({ success: true, data: box() });
  api.voicemailMarkRead.mockResolvedValue({ success: true });
  api.voicemailDelete.mockResolvedValue({ success: true });
  fetchAudio = vi.fn(async () => audioAnswer(200));
  vi.stubGlobal('fetch', fetchAudio);
  URL.createObjectURL = vi.fn(() => {
    const url = `blob:vm-${created.length + 1}`;
    created.push(url);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
  useSessionStore.setState({ apiBaseUrl: 'http://server', accessToken: 'tok', voicemailUnread: 1 });
});
afterEach(() => vi.unstubAllGlobals());

const row = (id: number) => document.querySelector(`[data-voicemail-id="${id}"]`) as HTMLElement;
const player = () => screen.queryByRole('dialog', { name: 'Player de correio de voz' });

async function shown() {
  render(<VoicemailPage />);
  await waitFor(() => expect(row(11)).not.toBeNull());
}

/** Opens the player on a message of 20 s that is playing; answers its audio element. */
async function playingTwentySeconds(): Promise<HTMLMediaElement> {
  await shown();
  fireEvent.click(within(row(13)).getByRole('button', { name: 'Ouvir' }));
  await waitFor(() => expect(screen.getByRole('button', { name: 'Pausar' })).toBeInTheDocument());
  const audio = (HTMLMediaElement.prototype.play as unknown as { mock: { contexts: HTMLMediaElement[] } })
    .mock.contexts[0];
  Object.defineProperty(audio, 'duration', { value: 20, configurable: true });
  fireEvent(audio, new Event('loadedmetadata'));
  return audio;
}

describe('VoicemailPage', () => {
  it('shows names, placeholders and counts as the server sent them', async () => {
    await shown();
    expect(within(row(12)).getByText('11955550000')).toBeInTheDocument();
    expect(within(row(13)).getByText('Desconhecido')).toBeInTheDocument();
    expect(within(row(11)).getByText('Urgente')).toBeInTheDocument();
    expect(screen.getByText('3 mensagens')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Não ouvidas (2)' }));
    expect(screen.getByText('2 mensagens')).toBeInTheDocument();
    expect(row(13)).toBeNull();
  });

  it.each([
    ['no answer', () => api.voicemailMessages.mockRejectedValueOnce(new Error('down'))],
    [
      'a box none of whose messages can be read',
      () =>
        api.voicemailMessages.mockResolvedValueOnce({
          success: true,
          data: [{ caller_name: 'sem id' }, null],
        }),
    ],
  ])(
    'a first load with %s says so, not "no messages", and "Tentar novamente" shows the box',
    async (_, fail) => {
      fail();
      vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      render(<VoicemailPage />);
      expect(await screen.findByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
      expect(screen.queryByText('Nenhuma mensagem')).toBeNull();
      expect(screen.queryByText('0 mensagens')).toBeNull();
      api.voicemailMessages.mockResolvedValueOnce({ success: true, data: box() });
      fireEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
      expect(await screen.findByText(`${box().length} mensagens`)).toBeInTheDocument();
    },
  );

  it('an empty box says so; an unread filter with all heard says so', async () => {
    api.voicemailMessages.mockResolvedValueOnce({ success: true, data: [] });
    const { unmount } = render(<VoicemailPage />);
    expect(await screen.findByText('Nenhuma mensagem')).toBeInTheDocument();
    expect(screen.getByText('0 mensagens')).toBeInTheDocument();
    unmount();

    api.voicemailMessages.mockResolvedValueOnce({ success: true, data: [{ ...box()[2] }] });
    render(<VoicemailPage />);
    fireEvent.click(await screen.findByRole('button', { name: 'Não ouvidas (0)' }));
    expect(screen.getByText('Nenhuma mensagem não ouvida')).toBeInTheDocument();
  });

  it('marks a message heard once its playback began, once, and never lowers the badge below 0', async () => {
    await shown();
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Ouvir' }));
    await waitFor(() => expect(api.voicemailMarkRead).toHaveBeenCalledWith(11));
    expect(fetchAudio.mock.calls[0][0]).toBe('http://server/api/v1/portal/voicemail/messages/11/audio');
    expect((fetchAudio.mock.calls[0][1] as RequestInit).headers).toEqual({ Authorization: 'Bearer tok' });
    expect(useSessionStore.getState().voicemailUnread).toBe(0);
    expect(row(11)).not.toHaveAttribute('data-unread');
    expect(player()).not.toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(player()).toBeNull();
    expect(revoked).toEqual(['blob:vm-1']);
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Ouvir' }));
    await waitFor(() => expect(fetchAudio).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Pausar' })).toBeInTheDocument());
    expect(api.voicemailMarkRead).toHaveBeenCalledTimes(1);

    fireEvent.click(within(row(12)).getByRole('button', { name: 'Ouvir' }));
    await waitFor(() => expect(api.voicemailMarkRead).toHaveBeenCalledWith(12));
    expect(useSessionStore.getState().voicemailUnread).toBe(0);
  });

  it.each([401, 404])(
    'an audio answer of %i closes the player and leaves the message unread',
    async (status) => {
      vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      fetchAudio.mockResolvedValueOnce(audioAnswer(status));
      await shown();
      fireEvent.click(within(row(11)).getByRole('button', { name: 'Ouvir' }));
      await waitFor(() => expect(player()).toBeNull());
      expect(api.voicemailMarkRead).not.toHaveBeenCalled();
      expect(row(11)).toHaveAttribute('data-unread');
      expect(useSessionStore.getState().voicemailUnread).toBe(1);
    },
  );

  it('an audio fetch abandoned by closing the player is revoked and neither played nor marked', async () => {
    let answer!: (r: Response) => void;
    fetchAudio.mockReturnValueOnce(new Promise<Response>((resolve) => (answer = resolve)));
    await shown();
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Ouvir' }));
    expect(player()).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    await act(async () => answer(audioAnswer(200)));
    await waitFor(() => expect(revoked).toEqual(['blob:vm-1']));
    expect(HTMLMediaElement.prototype.play).not.toHaveBeenCalled();
    expect(api.voicemailMarkRead).not.toHaveBeenCalled();
    expect(player()).toBeNull();
  });

  it('deletes after "Excluir", lowering the badge for an unread message; a refusal keeps everything', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await shown();
    fireEvent.click(within(row(12)).getByRole('button', { name: 'Excluir' }));
    // Asking on another row moves the confirmation there.
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Excluir' }));
    expect(within(row(12)).queryByRole('button', { name: 'Não' })).toBeNull();

    api.voicemailDelete.mockRejectedValueOnce(new Error('500'));
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Excluir' }));
    await waitFor(() => expect(api.voicemailDelete).toHaveBeenCalledTimes(1));
    expect(within(row(11)).getByRole('button', { name: 'Não' })).toBeInTheDocument();
    expect(useSessionStore.getState().voicemailUnread).toBe(1);

    fireEvent.click(within(row(11)).getByRole('button', { name: 'Excluir' }));
    await waitFor(() => expect(row(11)).toBeNull());
    expect(useSessionStore.getState().voicemailUnread).toBe(0);
    expect(screen.getByText('2 mensagens')).toBeInTheDocument();
  });

  it('a count update that arrives while a delete is on its way is not lowered a second time', async () => {
    let onUpdate: HubListener | undefined;
    const hub = {
      connected: true,
      on: (event: string, fn: HubListener) => {
        if (event === 'voicemail.update') onUpdate = fn;
      },
      off: () => undefined,
    } as unknown as CoordinationContextValue;
    useSessionStore.setState({ voicemailUnread: 2 });
    let answer!: () => void;
    api.voicemailDelete.mockReturnValueOnce(
      new Promise((resolve) => (answer = () => resolve({ success: true }))),
    );
    render(
      <CoordinationContext.Provider value={hub}>
        <VoicemailPage />
      </CoordinationContext.Provider>,
    );
    await waitFor(() => expect(row(11)).not.toBeNull());
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Excluir' }));
    fireEvent.click(within(row(11)).getByRole('button', { name: 'Excluir' }));
    // The server counted the deletion and said so before its answer came.
    act(() => {
      useSessionStore.setState({ voicemailUnread: 1 });
      onUpdate?.({ event: 'voicemail.update', data: { new_messages: 1 } });
    });
    await act(async () => answer());
    await waitFor(() => expect(row(11)).toBeNull());
    expect(useSessionStore.getState().voicemailUnread).toBe(1);
  });

  it('"Voltar 10s" stops at the start and "Avançar 10s" at the end', async () => {
    const audio = await playingTwentySeconds();
    let position = 4;
    Object.defineProperty(audio, 'currentTime', {
      configurable: true,
      get: () => position,
      set: (v: number) => void (position = v),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Voltar 10s' }));
    expect(position).toBe(0);
    position = 17;
    fireEvent.click(screen.getByRole('button', { name: 'Avançar 10s' }));
    expect(position).toBe(20);
    expect(document.querySelector('[data-voicemail-elapsed]')).toHaveTextContent('00:00:20');
  });

  it('the progress bar takes the keyboard: the arrows move 5 s, Home and End go to the ends', async () => {
    const audio = await playingTwentySeconds();
    let position = 0;
    Object.defineProperty(audio, 'currentTime', {
      configurable: true,
      get: () => position,
      set: (v: number) => void (position = v),
    });
    const bar = screen.getByRole('slider', { name: 'Progresso' });
    expect(bar).toHaveAttribute('tabindex', '0');
    for (const [key, to] of [
      ['End', 20],
      ['ArrowLeft', 15],
      ['ArrowDown', 10],
      ['Home', 0],
      ['ArrowRight', 5],
      ['ArrowLeft', 0],
      ['ArrowLeft', 0],
    ] as const) {
      fireEvent.keyDown(bar, { key });
      expect(position, key).toBe(to);
    }
    expect(bar).toHaveAttribute('aria-valuetext', '00:00:00 de 00:00:20');
  });
});

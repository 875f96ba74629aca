import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { installHostStub } from '../../test/hostStub';
import { liveSummaryApi, summaryCopyText, summaryErrorText, useGenerateSummary } from './callSummary';
import { CallSummaryPanel } from './CallSummaryPanel';
import { DrawerTranscriptView } from './TranscriptLists';
import {
  newTranscriptSession,
  parseCallSummary,
  reduceTranscript,
  type TranscriptSession,
} from './transcriptModel';
import { useTranscriptStore } from './transcriptStore';
import {
  dockLabels,
  drawerLabels,
  lineOffsetClock,
  transcriptEndText,
  transcriptUnavailableText,
} from './transcriptTexts';

const host = installHostStub();

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('texts and labels', () => {
  it.each([
    [0, '00:00'],
    [65.9, '01:05'],
    [3599, '59:59'],
    [3725, '1:02:05'],
    [-3, '00:00'],
  ])('a line at %s s reads %s', (s, text) => expect(lineOffsetClock(s)).toBe(text));

  it.each([
    ['quota', 'A cota de minutos de IA da empresa acabou neste ciclo.'],
    ['platform_paused', 'Nenhuma conta de transcrição ao vivo disponível para a empresa.'],
    ['unknown', 'O serviço de transcrição não respondeu.'],
  ])('unavailable %s', (code, text) => expect(transcriptUnavailableText(code)).toBe(text));

  it.each([
    ['transferred', 'Chamada transferida'],
    ['provider_error', 'Transcrição interrompida'],
    ['', 'Transcrição encerrada'],
  ])('ended %s', (code, text) => expect(transcriptEndText(code)).toBe(text));

  it.each([
    ['TANDU_LIVE_QUOTA', 'A cota de IA da empresa acabou neste ciclo.'],
    ['network', 'Sem conexão com o servidor.'],
    ['error', 'Não foi possível gerar o resumo.'],
  ])('summary error %s', (code, text) => expect(summaryErrorText(code)).toBe(text));

  it('an internal call received swaps the drawer labels; the dock names extensions', () => {
    const internal = {
      ...newTranscriptSession('x'),
      direction: 'internal',
      callerExt: '201',
      calleeExt: '305',
    };
    expect(
      drawerLabels(internal, { direction: 'inbound', remoteName: 'Paulo', remoteNumber: '201' }),
    ).toEqual({ agent: 'Paulo', customer: 'Você' });
    expect(drawerLabels(internal, { direction: 'outbound', remoteName: '', remoteNumber: '' })).toEqual({
      agent: 'Você',
      customer: 'Cliente',
    });
    expect(dockLabels(internal, '305')).toEqual({
      shown: { agent: 'Ramal 201', customer: 'Você' },
      copied: { agent: 'Ramal 201', customer: 'Ramal 305' },
    });
    expect(dockLabels({ ...internal, direction: 'inbound' }, '305').copied).toEqual({
      agent: 'Atendente',
      customer: 'Cliente',
    });
  });
});

function withLines(): TranscriptSession {
  let s: TranscriptSession | null = reduceTranscript(null, 'transcript.started', { linked_id: 'lk' });
  s = reduceTranscript(s, 'transcript.segment', {
    linked_id: 'lk',
    seq: 1,
    speaker: 'customer',
    text: 'Oi',
    start: 3725,
  });
  s = reduceTranscript(s, 'transcript.segment', {
    linked_id: 'lk',
    seq: 2,
    speaker: 'agent',
    text: 'Diga',
    partial: true,
  });
  return s as TranscriptSession;
}

describe('views', () => {
  it('the compact list shows finals then partials in italics, the hours from one hour on', () => {
    render(<DrawerTranscriptView session={withLines()} labels={{ agent: 'Você', customer: 'Cliente' }} />);
    const rows = document.querySelectorAll('[data-line]');
    expect([...rows].map((r) => r.textContent)).toEqual(['1:02:05ClienteOi', '…VocêDiga']);
    expect(screen.getByText('Diga')).toHaveClass('italic');
  });

  it('an unavailable session shows only its reason', () => {
    const s = reduceTranscript(withLines(), 'transcript.unavailable', { linked_id: 'lk', reason: 'quota' });
    render(<DrawerTranscriptView session={s} labels={{ agent: 'a', customer: 'c' }} />);
    expect(screen.getByText(/Transcrição indisponível/)).toHaveTextContent(
      'Transcrição indisponível: A cota de minutos de IA da empresa acabou neste ciclo.',
    );
    expect(document.querySelectorAll('[data-line]')).toHaveLength(0);
  });

  it('the summary panel generates, shows the checklist and copies it', async () => {
    const copies: string[] = [];
    host.transport.handle('plugin:clipboard|write_text', (args) => {
      copies.push(String(args.text));
      return null;
    });
    const session = {
      ...withLines(),
      summary: parseCallSummary({
        summary: 'Cliente pediu prazo.',
        items: [{ text: 'Pedido', status: 'done' }, { text: 'Prazo' }],
      }),
    };
    const onToggle = vi.fn();
    render(
      <CallSummaryPanel session={session} onGenerate={vi.fn()} onToggleItem={onToggle} variant="full" />,
    );
    expect(screen.getByRole('button', { name: /Atualizar resumo/ })).toBeEnabled();
    fireEvent.click(screen.getByTitle('Marcar como concluído'));
    expect(onToggle).toHaveBeenCalledWith(1);
    fireEvent.click(screen.getByRole('button', { name: /Copiar resumo/ }));
    await screen.findByText('Copiado');
    expect(copies).toEqual(['Cliente pediu prazo.\n[x] Pedido\n[ ] Prazo']);
    expect(summaryCopyText(session)).toBe(copies[0]);
  });

  it.each([
    [null, 'O resumo fica disponível quando a conversa começar.'],
    [newTranscriptSession('x'), 'O resumo fica disponível quando a conversa começar.'],
  ])('the full panel without lines cannot generate', (session, text) => {
    render(<CallSummaryPanel session={session} onGenerate={vi.fn()} onToggleItem={vi.fn()} variant="full" />);
    expect(screen.getByRole('button', { name: /Gerar resumo/ })).toBeDisabled();
    expect(screen.getByText(text)).toBeInTheDocument();
  });
});

describe('summary request', () => {
  beforeEach(() => {
    useTranscriptStore.getState().reset();
    useTranscriptStore.setState({ session: withLines() });
  });

  const hook = () =>
    renderHook(() =>
      useGenerateSummary(
        useTranscriptStore((s) => s.session),
        useTranscriptStore.getState().patch,
      ),
    );

  it('sends the hand-ticked items once and merges the outcome', async () => {
    const s = useTranscriptStore.getState().session!;
    useTranscriptStore.setState({
      session: {
        ...s,
        summary: parseCallSummary({
          summary: 'x',
          items: [
            { text: 'a', status: 'done', manual: true },
            { text: 'b', status: 'done' },
          ],
        }),
      },
    });
    let answer: (v: unknown) => void = () => undefined;
    const call = vi
      .spyOn(liveSummaryApi, 'realtimeSummary')
      .mockReturnValue(new Promise((r) => (answer = r)) as never);
    const { result } = hook();
    act(() => result.current());
    act(() => result.current());
    expect(call).toHaveBeenCalledTimes(1);
    expect(call).toHaveBeenCalledWith('lk', ['a']);
    expect(useTranscriptStore.getState().session?.summaryBusy).toBe(true);
    await act(async () => answer({ success: true, data: { summary: 'Novo' } }));
    expect(useTranscriptStore.getState().session).toMatchObject({
      summaryBusy: false,
      summary: { summary: 'Novo' },
    });
  });

  it.each([
    ['refused without a code', () => Promise.resolve({ success: false }), 'error'],
    [
      'refused with a code',
      () =>
        Promise.reject(
          new HttpError({
            message: 'x',
            status: 429,
            body: { error: { code: 'TANDU_LIVE_QUOTA' } },
            requestSent: true,
            method: 'POST',
            url: '/',
          }),
        ),
      'TANDU_LIVE_QUOTA',
    ],
    [
      'an error answer without a code',
      () =>
        Promise.reject(
          new HttpError({ message: 'x', status: 500, requestSent: true, method: 'POST', url: '/' }),
        ),
      'network',
    ],
  ])('%s', async (_name, reply, code) => {
    vi.spyOn(liveSummaryApi, 'realtimeSummary').mockImplementation(reply as never);
    const { result } = hook();
    await act(async () => result.current());
    expect(useTranscriptStore.getState().session).toMatchObject({ summaryBusy: false, summaryError: code });
  });

  it('a lost answer ends after 125 s as "network"; an outcome for a session no longer held is dropped', async () => {
    vi.useFakeTimers();
    vi.spyOn(liveSummaryApi, 'realtimeSummary').mockReturnValue(new Promise(() => {}) as never);
    const { result } = hook();
    act(() => result.current());
    await act(() => vi.advanceTimersByTimeAsync(125_000));
    expect(useTranscriptStore.getState().session).toMatchObject({
      summaryBusy: false,
      summaryError: 'network',
    });

    let answer: (v: unknown) => void = () => undefined;
    vi.spyOn(liveSummaryApi, 'realtimeSummary').mockReturnValue(new Promise((r) => (answer = r)) as never);
    act(() => result.current());
    act(() => useTranscriptStore.getState().apply('transcript.started', { linked_id: 'next-call' }));
    await act(async () => answer({ success: true, data: { summary: 'velho' } }));
    expect(useTranscriptStore.getState().session).toMatchObject({
      linkedId: 'next-call',
      summary: null,
      summaryBusy: false,
    });
  });
});

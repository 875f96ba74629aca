import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { supervisorApi } from '../data/supervisorApi';
import { useSupervisorAlertsStore } from '../data/surveyAlerts';
import { ChatSessionTranscriptDrawer } from './ChatSessionTranscriptDrawer';
import {
  answerValueText,
  npsClassOf,
  surveyRunErrorText,
  transcriptErrorText,
  type SurveyAnswer,
} from './drawerTexts';
import { VoiceCommentPlayer } from './PostServiceSection';
import { SurveyRunDrawer } from './SurveyRunDrawer';
import { TranscriptMessage, type SessionMessage } from './TranscriptMessage';
import { DrawerFrame } from './DrawerFrame';

const httpError = (status: number, body: unknown = null) =>
  new HttpError({ message: 'x', status, body, requestSent: true, method: 'GET', url: '/x' });
const envelope404 = { success: false, error: { code: 'NOT_FOUND', message: 'Session not found' } };

afterEach(() => useSupervisorAlertsStore.setState({ alerts: [] }));

describe('drawer texts', () => {
  it.each([
    [
      httpError(0),
      'Sem conexão com o servidor. Tente de novo.',
      'Sem conexão com o servidor. Tente de novo.',
    ],
    [
      new Error('network'),
      'Sem conexão com o servidor. Tente de novo.',
      'Sem conexão com o servidor. Tente de novo.',
    ],
    [httpError(404, envelope404), 'Atendimento não encontrado', 'Pesquisa não encontrada'],
    [
      httpError(404),
      'Ler a conversa precisa da atualização do servidor (API 2.70).',
      'Pesquisa não encontrada',
    ],
    [
      httpError(403),
      'Este atendimento está fora do seu escopo',
      'Pesquisa de satisfação não liberada para o seu usuário',
    ],
    [
      httpError(500),
      'Não foi possível carregar a conversa. Tente de novo.',
      'Não foi possível carregar a pesquisa. Tente de novo.',
    ],
  ])('reads %o', (e, transcript, survey) => {
    expect(transcriptErrorText(e)).toBe(transcript);
    expect(surveyRunErrorText(e)).toBe(survey);
  });

  it.each([
    [{ kind: 'nps', answered: true, value: 8 }, '8'],
    [{ kind: 'yes_no', answered: true, value: 0 }, 'Não'],
    [{ kind: 'yes_no', answered: true, value: 1 }, 'Sim'],
    [{ kind: 'csat', answered: true, value: 4 }, '4 de 5'],
    [{ kind: 'scale', answered: true, value: 3, scale_max: 7 }, '3 de 7'],
    [{ kind: 'scale', answered: true, value: 3 }, '3'],
    [{ kind: 'text', answered: true, text: 'Ótimo' }, 'Ótimo'],
    [{ kind: 'nps', answered: false, value: 8 }, ''],
    [{ kind: 'nps', answered: true, value: null }, ''],
  ] as [SurveyAnswer, string][])('shows the answer %o as %j', (a, text) => {
    expect(answerValueText(a)).toBe(text);
  });

  it.each([
    [10, 'promotor'],
    [9, 'promotor'],
    [8, 'neutro'],
    [7, 'neutro'],
    [6, 'detrator'],
    [0, 'detrator'],
  ])('puts an NPS of %i among the %s', (score, group) => {
    expect(npsClassOf(score)).toBe(group);
  });
});

describe('transcript message', () => {
  const show = (m: SessionMessage) =>
    render(
      <ol>
        <TranscriptMessage m={m} />
      </ol>,
    ).container.textContent;

  it.each([
    [
      { kind: 'system', text: 'Atendimento encerrado', at: '2026-12-15T10:02:03' },
      'Atendimento encerrado · 10:02:03',
    ],
    [
      {
        kind: 'customer',
        voice: true,
        text: 'ignored',
        transcript: 'Quero ajuda',
        at: '2026-12-15T10:00:00',
      },
      'ClienteMensagem de vozQuero ajuda10:00:00',
    ],
    [
      { kind: 'customer', type: 'audio', voice: true, at: '2026-12-15T10:00:00' },
      'ClienteMensagem de vozsem transcrição10:00:00',
    ],
    [
      {
        kind: 'agent',
        sender: 'Ana',
        voice: true,
        transcript: 'Oi',
        text: 'Segue',
        at: '2026-12-15T10:00:00',
      },
      'AnaMensagem de vozOiSegue10:00:00',
    ],
    [
      {
        kind: 'customer',
        type: 'image',
        attachments: [
          { name: 'wamid.HBgL123', mime: 'image/jpeg' },
          { name: 'nota.jpg', mime: 'image/jpeg' },
        ],
        at: '2026-12-15T10:00:00',
      },
      'ClienteFoto · nota.jpg10:00:00',
    ],
    [
      {
        kind: 'customer',
        type: 'document',
        attachments: [{ name: 'audio-20261215-100000.ogg' }],
        at: '2026-12-15T10:00:00',
      },
      'ClienteDocumento10:00:00',
    ],
    [
      { kind: 'bot', text: 'Escolha', options: ['Boleto', 'Suporte'], at: '2026-12-15T10:00:00' },
      'BotEscolhaBoletoSuporte10:00:00',
    ],
    [
      { kind: 'agent', text: 'Olá', status: 'failed', at: '2026-12-15T10:00:00' },
      'AgenteOlánão entregue · 10:00:00',
    ],
  ] as [SessionMessage, string][])('draws %o', (m, text) => {
    expect(show(m)).toBe(text);
  });
});

describe('voice comment player', () => {
  it('fetches on the press, plays from a local address and releases it at unmount', async () => {
    const blob = new Blob(['RIFF']);
    vi.spyOn(supervisorApi, 'surveyCommentAudio').mockResolvedValue(blob);
    const create = vi.fn(() => 'blob:comment-1');
    const revoke = vi.fn();
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke }));
    const { unmount } = render(<VoiceCommentPlayer runId={5} nodeId={9} />);
    expect(supervisorApi.surveyCommentAudio).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Ouvir' }));
    const audio = await screen.findByLabelText('Comentário por voz');
    expect(audio).toHaveAttribute('src', 'blob:comment-1');
    expect(supervisorApi.surveyCommentAudio).toHaveBeenCalledWith(5, 9);
    unmount();
    expect(revoke).toHaveBeenCalledWith('blob:comment-1');
    vi.unstubAllGlobals();
  });

  it('releases an answer that arrives after the unmount and shows a 404 as a missing recording', async () => {
    let resolve: (b: Blob) => void = () => {};
    const spy = vi
      .spyOn(supervisorApi, 'surveyCommentAudio')
      .mockReturnValue(new Promise((r) => (resolve = r)));
    const create = vi.fn(() => 'blob:late');
    const revoke = vi.fn();
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke }));
    const first = render(<VoiceCommentPlayer runId={5} nodeId={9} />);
    fireEvent.click(screen.getByRole('button', { name: 'Ouvir' }));
    first.unmount();
    await act(async () => resolve(new Blob(['x'])));
    expect(revoke).toHaveBeenCalledWith('blob:late');

    spy.mockRejectedValue(httpError(404));
    render(<VoiceCommentPlayer runId={5} nodeId={9} />);
    fireEvent.click(screen.getByRole('button', { name: 'Ouvir' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Gravação não encontrada');
    expect(screen.getByRole('button', { name: 'Ouvir' })).toBeEnabled();
    vi.unstubAllGlobals();
  });
});

describe('chat session drawer', () => {
  it('shows the row until the transcript arrives, then the session, and closes on Escape before others', async () => {
    let answer: (v: unknown) => void = () => {};
    vi.spyOn(supervisorApi, 'sessionTranscript').mockReturnValue(new Promise((r) => (answer = r)) as never);
    const onClose = vi.fn();
    const other = vi.fn();
    window.addEventListener('keydown', other);
    render(
      <ChatSessionTranscriptDrawer
        sessionId={4}
        type="chats"
        row={{
          customer: 'Maria',
          channel: 'whatsapp',
          queue: 'Suporte',
          queued_at: '2026-12-15T09:00:00',
          outcome: 'answered',
        }}
        onClose={onClose}
      />,
    );
    const dialog = screen.getByRole('dialog', { name: 'Maria' });
    expect(dialog).toHaveTextContent('WhatsApp · Suporte · 15/12/2026 09:00:00');
    expect(dialog).toHaveTextContent('Atendido');
    await act(async () =>
      answer({
        success: true,
        data: {
          session: {
            customer: 'Maria Souza',
            channel: 'webchat',
            queue: 'Vendas',
            started_at: '2026-12-15T09:01:00',
            closed_by: 'robot',
            closed_at: '2026-12-15T09:10:00',
          },
          messages: [],
          post_service: { run_id: 3, status: 'completed', survey_status: undefined, answers: [] },
        },
      }),
    );
    expect(screen.getByRole('dialog', { name: 'Maria Souza' })).toHaveTextContent(
      'WebChat · Vendas · 15/12/2026 09:01:00',
    );
    expect(screen.getByText('Nenhuma mensagem neste atendimento')).toBeInTheDocument();
    expect(screen.getByText('robot')).toBeInTheDocument();
    expect(screen.getByText('Respostas da pesquisa')).toBeInTheDocument();
    expect(within(screen.getByLabelText('Pós-atendimento')).queryByText('Pesquisa')).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    window.removeEventListener('keydown', other);
  });

  it.each([
    [{ status: 'bot' }, 'Ainda no bot'],
    [{ bot_end_reason: 'no_match' }, 'Opção não reconhecida'],
    [{}, '—'],
  ])('reads the bot exit of %o as %j', async (session, text) => {
    vi.spyOn(supervisorApi, 'sessionTranscript').mockResolvedValue({
      success: true,
      data: { session, messages: [] },
    } as never);
    render(<ChatSessionTranscriptDrawer sessionId={1} type="bots" onClose={() => {}} />);
    await screen.findByText('Nenhuma mensagem neste atendimento');
    expect(screen.getByText('Saída do bot').parentElement).toHaveTextContent(`Saída do bot${text}`);
  });

  it('puts a failed load in the body', async () => {
    vi.spyOn(supervisorApi, 'sessionTranscript').mockRejectedValue(httpError(403));
    render(<ChatSessionTranscriptDrawer sessionId={1} onClose={() => {}} />);
    expect(await screen.findByText('Este atendimento está fora do seu escopo')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'Cliente' })).toBeInTheDocument();
  });
});

describe('survey run drawer', () => {
  const alert = (id: number, extra = {}) => ({
    id,
    question: 'Nota de 0 a 10',
    value_label: '3',
    acknowledged_at: null,
    ...extra,
  });

  it('stands in with fallbacks while loading, acknowledges one notice at a time and empties the store after the last', async () => {
    useSupervisorAlertsStore.setState({ alerts: [{ runId: 7 } as never, { runId: 8 } as never] });
    vi.spyOn(supervisorApi, 'surveyRun').mockResolvedValue({
      success: true,
      data: {
        run: { customer: 'João', channel: 'sms', survey: 'Pós-venda', questions_asked: 3 },
        alerts: [alert(1, { email_status: 'sent' }), alert(2, { email_status: 'odd' })],
        post_service: { survey_status: 'completed', answers: [] },
      },
    } as never);
    let finish: (v: unknown) => void = () => {};
    const ackSpy = vi
      .spyOn(supervisorApi, 'ackSurveyAlert')
      .mockImplementationOnce(() => new Promise((r) => (finish = r)) as never);
    render(<SurveyRunDrawer runId={7} onClose={() => {}} />);
    expect(screen.getByRole('dialog', { name: 'Cliente' })).toHaveTextContent('Sem agente identificado');
    await screen.findByText('Pós-venda');
    expect(screen.getByText('— de 3')).toBeInTheDocument();
    const [first, second] = screen.getAllByRole('button', { name: 'Ciente' });
    expect(document.querySelector('[data-alert-id="1"]')).toHaveTextContent(
      'Nenhum supervisor marcou ciente ainda · E-mail do aviso: enviado',
    );
    expect(document.querySelector('[data-alert-id="2"]')).not.toHaveTextContent('E-mail');

    fireEvent.click(first);
    expect(screen.getByRole('button', { name: 'Marcando…' })).toBeDisabled();
    expect(second).toBeDisabled();
    await act(async () =>
      finish({
        success: true,
        data: alert(1, { acknowledged_at: '2026-12-15T11:00:00', acknowledged_by: 'Carla' }),
      }),
    );
    expect(document.querySelector('[data-alert-id="1"]')).toHaveTextContent(
      'Ciente: Carla em 15/12/2026 11:00:00',
    );
    expect(useSupervisorAlertsStore.getState().alerts).toHaveLength(2);

    ackSpy.mockRejectedValueOnce(httpError(404));
    fireEvent.click(screen.getByRole('button', { name: 'Ciente' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Aviso não encontrado');
    expect(useSupervisorAlertsStore.getState().alerts).toHaveLength(2);

    ackSpy.mockResolvedValueOnce({
      success: true,
      data: alert(2, { acknowledged_at: '2026-12-15T11:01:00' }),
    } as never);
    fireEvent.click(screen.getByRole('button', { name: 'Ciente' }));
    await waitFor(() => expect(useSupervisorAlertsStore.getState().alerts).toEqual([{ runId: 8 }]));
    expect(document.querySelector('[data-alert-id="2"]')).toHaveTextContent('Ciente: um supervisor em');
    expect(screen.queryByRole('button', { name: 'Ciente' })).toBeNull();
  });

  it('shows a call with its talk time and a run without details', async () => {
    vi.spyOn(supervisorApi, 'surveyRun').mockResolvedValue({
      success: true,
      data: {
        run: { channel: 'voice', agent_number: '2001', extension: '1001', talk: 95, transferred: true },
      },
    } as never);
    render(<SurveyRunDrawer runId={3} onClose={() => {}} />);
    expect(await screen.findByText('Sem os detalhes desta pesquisa')).toBeInTheDocument();
    expect(screen.getByText('Agente 2001')).toBeInTheDocument();
    expect(screen.getByText('Ramal 1001')).toBeInTheDocument();
    expect(screen.getByText('00:01:35')).toBeInTheDocument();
    expect(screen.getByText('Transferida')).toBeInTheDocument();
    expect(screen.getByRole('dialog')).toHaveTextContent('Ligação');
  });
});

describe('a drawer whose content fails to draw', () => {
  it('keeps its frame and both close buttons around the notice', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const onClose = vi.fn();
    const Broken = () => {
      throw new Error('session without messages');
    };
    render(
      <DrawerFrame title="Atendimento #12" onClose={onClose}>
        <Broken />
      </DrawerFrame>,
    );
    expect(screen.getByText('Atendimento #12')).toBeInTheDocument();
    expect(screen.getByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
    for (const button of screen.getAllByRole('button', { name: 'Fechar' })) fireEvent.click(button);
    expect(onClose).toHaveBeenCalledTimes(2);
    vi.mocked(console.error).mockRestore();
  });
});

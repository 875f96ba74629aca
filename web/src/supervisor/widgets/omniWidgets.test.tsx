import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dashboardFixture } from '../data/dashboardFixture';
import type { ActiveChatSession, DashboardData } from '../data/dashboardTypes';
import { EMPTY_SURVEY_METRICS } from '../data/surveyMetrics';
import type { BotMetrics } from '../data/omniMetrics';
import { supervisorApi } from '../data/supervisorApi';
import { ChatSessionActionDialog, targetAgents, targetQueues } from '../dialogs/ChatSessionActionDialog';
import { newWidget, type Widget } from '../model/dashboardModel';
import { ChatSessionsWidget, chatSessionRows, pendingSince } from './chatSessions';
import { LatestAnswersTable } from './latestAnswers';
import { botOtherExits } from './botWidgets';
import { npsAnswersText, surveyCardKeys } from './surveyWidgets';
import type { WidgetProps } from './widgetProps';

const NOW = Date.parse('2026-12-15T14:20:00Z');
const ago = (s: number) => new Date(NOW - s * 1000).toISOString();
const session = (fields: Partial<ActiveChatSession> = {}): ActiveChatSession => ({
  id: 1,
  status: 'assigned',
  queue_id: 7,
  queued_at: ago(600),
  assigned_at: ago(500),
  ...fields,
});

afterEach(() => vi.restoreAllMocks());

describe('pendingSince', () => {
  it.each<[string, Partial<ActiveChatSession>, string | null]>([
    ['not assigned yet', { status: 'waiting', assigned_at: undefined }, null],
    ['assigned without assigned_at', { assigned_at: undefined }, null],
    ['no answer yet, nothing written since', {}, ago(500)],
    ['no answer yet, the customer wrote after assignment', { last_customer_msg_at: ago(300) }, ago(300)],
    ['no answer yet, the customer wrote before assignment', { last_customer_msg_at: ago(550) }, ago(500)],
    [
      'answered, the customer wrote last',
      { first_response_at: ago(400), last_agent_msg_at: ago(400), last_customer_msg_at: ago(200) },
      ago(200),
    ],
    [
      'answered, the agent wrote last',
      { first_response_at: ago(400), last_agent_msg_at: ago(100), last_customer_msg_at: ago(200) },
      null,
    ],
    [
      'answered, no agent time known',
      { first_response_at: ago(400), last_customer_msg_at: ago(200) },
      ago(200),
    ],
  ])('%s', (_name, fields, since) => {
    expect(pendingSince(session(fields))).toBe(since);
  });

  it('counts an assigned session without assigned_at as waiting', () => {
    const data = dashboardFixture({ now: NOW, chatSessions: [session({ assigned_at: undefined })] });
    const [row] = chatSessionRows(data, newWidget('chatSessions'));
    expect(row.wait).toBe(600);
    expect(row.talk).toBe(-1);
    expect(row.pending).toBe(-1);
  });
});

describe('ChatSessionsWidget', () => {
  const props = (widget: Widget, data: Partial<DashboardData>): WidgetProps => ({
    widget,
    data: dashboardFixture({ now: NOW, ...data }),
    width: 900,
    height: 300,
    onChange: vi.fn(),
  });
  const pendingCell = () => screen.getAllByRole('cell')[7];

  it.each<[string, number, Widget, boolean]>([
    ['119 s is plain', 119, newWidget('chatSessions'), false],
    ['120 s is red', 120, newWidget('chatSessions'), true],
    [
      'with a rule on pending the fixed red is gone',
      600,
      newWidget('chatSessions', {
        alerts: [{ id: 'r', metric: 'pending', op: 'gt', value: 900, color: 'red' }],
      }),
      false,
    ],
  ])('%s', (_name, seconds, widget, red) => {
    render(
      <ChatSessionsWidget {...props(widget, { chatSessions: [session({ assigned_at: ago(seconds) })] })} />,
    );
    expect(pendingCell().getAttribute('data-late') === 'true').toBe(red);
  });

  it('offers transfer only for an assigned session, and actions only with agent actions', () => {
    const sessions = [session({ id: 1 }), session({ id: 2, status: 'waiting', assigned_at: undefined })];
    const { unmount } = render(
      <ChatSessionsWidget {...props(newWidget('chatSessions'), { chatSessions: sessions })} />,
    );
    expect(screen.queryByRole('columnheader', { name: 'Ações' })).toBeNull();
    unmount();
    render(
      <ChatSessionsWidget
        {...props(newWidget('chatSessions'), { chatSessions: sessions, agentActions: true })}
      />,
    );
    const row = (id: number) =>
      screen.getAllByRole('row').find((r) => r.getAttribute('data-session') === String(id))!;
    expect(
      within(row(1)).getByRole('button', { name: 'Transferir para outra fila ou agente' }),
    ).toBeInTheDocument();
    expect(within(row(2)).queryByRole('button', { name: 'Transferir para outra fila ou agente' })).toBeNull();
    expect(within(row(2)).getByRole('button', { name: 'Encerrar o atendimento' })).toBeInTheDocument();
  });
});

describe('ChatSessionActionDialog', () => {
  const data = dashboardFixture({
    now: NOW,
    chatQueues: [
      { queue_id: 7, queue_name: 'WhatsApp Suporte' },
      { queue_id: 8, queue_name: '' },
    ],
    agents: [
      { agent_number: '2001', name: 'Ana Souza', extension_number: '1001', queues: [], chat_queues: [7] },
      { agent_number: '2003', name: 'Beatriz Lima', extension_number: '1003', queues: [], chat_queues: [7] },
      { agent_number: '2004', name: 'Rafael Costa', extension_number: '1004', queues: [], chat_queues: [8] },
      { agent_number: '2005', name: 'Marcos Rocha', extension_number: '1005', queues: [], chat_queues: [8] },
      { agent_number: '2006', name: 'Ana Beatriz', extension_number: '1006', queues: ['300'] },
    ],
    states: {
      '2001': {
        state: 'available',
        stateSince: ago(1),
        pauseReason: '',
        extensionNumber: '',
        loggedInAt: null,
      },
      '2003': { state: 'paused', stateSince: ago(1), pauseReason: '', extensionNumber: '', loggedInAt: null },
      '2004': {
        state: 'in_call',
        stateSince: ago(1),
        pauseReason: '',
        extensionNumber: '',
        loggedInAt: null,
      },
      '2005': {
        state: 'available',
        stateSince: ago(1),
        pauseReason: '',
        extensionNumber: '',
        loggedInAt: null,
      },
      '2006': {
        state: 'available',
        stateSince: ago(1),
        pauseReason: '',
        extensionNumber: '',
        loggedInAt: null,
      },
    },
  });

  it('lists other queues and the free chat agents but the session own, by name', () => {
    const s = session({ agent_number: '2005' });
    expect(targetQueues(data, s).map((q) => q.queue_id)).toEqual([8]);
    expect(targetAgents(data, s).map((a) => a.agent_number)).toEqual(['2001', '2004']);
  });

  it('sends the trimmed note, reloads before closing, and keeps the dialog on a refusal', async () => {
    const order: string[] = [];
    const close = vi
      .spyOn(supervisorApi, 'chatSessionClose')
      .mockResolvedValueOnce({ success: false, error: { code: 'X', message: 'Sessão já encerrada' } })
      .mockResolvedValueOnce({ success: true, data: {} });
    render(
      <ChatSessionActionDialog
        session={session({ customer_name: '', queue_name: '' })}
        kind="close"
        data={data}
        onClose={() => order.push('close')}
        onDone={() => order.push('reload')}
      />,
    );
    expect(screen.getByTitle('Visitante · sem fila · sem agente')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Nota interna (opcional)' }), {
      target: { value: '  fim  ' },
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Encerrar' })));
    expect(screen.getByRole('alert')).toHaveTextContent('Sessão já encerrada');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Encerrar' })));
    expect(close).toHaveBeenLastCalledWith(1, 'fim');
    expect(order).toEqual(['reload', 'close']);
  });

  it('needs a target before a transfer and names an empty agent list', () => {
    const lonely = dashboardFixture({ chatQueues: [{ queue_id: 7, queue_name: 'Só esta' }], agents: [] });
    render(
      <ChatSessionActionDialog
        session={session()}
        kind="transfer"
        data={lonely}
        onClose={vi.fn()}
        onDone={vi.fn()}
      />,
    );
    expect(screen.getByRole('button', { name: 'Transferir' })).toBeDisabled();
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Escolha a fila']);
    fireEvent.click(screen.getByRole('radio', { name: 'Um agente logado' }));
    expect(screen.getByRole('option').textContent).toBe('Nenhum agente de chat logado e fora de pausa');
    expect(screen.getByRole('button', { name: 'Transferir' })).toBeDisabled();
  });
});

describe('bot and survey figures', () => {
  const bot = (fields: Partial<BotMetrics>) =>
    ({
      received: NaN,
      inBotToday: NaN,
      resolved: NaN,
      unanswered: NaN,
      transferred: NaN,
      ...fields,
    }) as BotMetrics;
  it.each([
    [bot({ received: 20, inBotToday: 2, resolved: 10, unanswered: 3, transferred: 4 }), 1],
    [bot({ received: 5, resolved: 10, transferred: 4 }), 0],
    [bot({ received: 7 }), 7],
  ])('botOtherExits %#', (m, other) => {
    expect(botOtherExits(m)).toBe(other);
  });

  it.each([
    [
      'no satisfaction answers drop the satisfaction cards',
      ['nps', 'csatAvg', 'responseRate'],
      0,
      ['nps', 'responseRate'],
    ],
    ['with such answers they stay', ['nps', 'csatAvg'], 3, ['nps', 'csatAvg']],
    ['cards that would all go all stay', ['csatAvg', 'csatAnswers'], 0, ['csatAvg', 'csatAnswers']],
  ])('%s', (_name, keys, csatAnswers, shown) => {
    const widget = newWidget('surveys', { surveyMetrics: keys as string[] });
    expect(surveyCardKeys(widget, { ...EMPTY_SURVEY_METRICS, csatAnswers: csatAnswers as number })).toEqual(
      shown,
    );
  });

  it.each([
    [1, '1 resposta NPS'],
    [2, '2 respostas NPS'],
  ])('%i answers', (n, text) => expect(npsAnswersText(n)).toBe(text));

  it('opens a latest answer with a click, Enter or Space and marks its notice', () => {
    const onOpen = vi.fn();
    const latest = [
      {
        run_id: 4,
        kind: 'nps',
        value_label: '2',
        class: 'detrator',
        alert: true,
        answered_at: '2026-12-15T14:02:09Z',
        channel: 'webchat',
        queue: 'Chat',
      },
      {
        run_id: 5,
        kind: 'voice',
        comment: '',
        audio_seconds: 12,
        alert: true,
        alert_acknowledged_at: '2026-12-15T14:05:00Z',
        channel: 'voice',
      },
    ];
    render(<LatestAnswersTable data={{ surveys: { latest } }} onOpen={onOpen} />);
    const rows = screen.getAllByRole('button', { name: /./ }).filter((r) => r.tagName === 'TR');
    fireEvent.click(rows[0]);
    fireEvent.keyDown(rows[1], { key: 'Enter' });
    fireEvent.keyDown(rows[1], { key: ' ' });
    expect(onOpen.mock.calls.map((c) => c[0].run_id)).toEqual([4, 5, 5]);
    expect(within(rows[0]).getByText('14:02:09')).toBeInTheDocument();
    expect(within(rows[0]).getByText('Aviso')).toBeInTheDocument();
    expect(within(rows[0]).getByLabelText('WebChat')).toBeInTheDocument();
    expect(within(rows[1]).getByText('Aviso · ciente')).toBeInTheDocument();
    expect(within(rows[1]).getByText('Comentário por voz · 00:00:12')).toBeInTheDocument();
  });
});

import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { delay, http, HttpResponse } from 'msw';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { mockNetwork } from '../../test/mockNetwork';
import { basePresets } from '../model/presets';
import { ScheduleDialog } from './ScheduleDialog';
import type { ReportSchedule } from './scheduleModel';

const BASE = 'https://cc.quilmo.test';
const PATH = `${BASE}/api/v1/portal/supervisor/reports/5/schedule`;
const server = mockNetwork();

const report = { ...basePresets()[1], id: 5 }; // "Filas dia a dia", last 7 days
const existing: ReportSchedule = {
  enabled: true,
  frequency: 'daily',
  weekday: null,
  month_day: null,
  send_time: '08:30',
  recipients: ['chefe@x.com'],
  formats: ['csv'],
  paused_by_admin: false,
  next_run_at: '2025-03-15T11:30:00Z',
  last_run_at: null,
  last_status: null,
  last_error: null,
};

beforeEach(() => {
  useSessionStore.setState({ apiBaseUrl: BASE, accessToken: 'tok', userEmail: 'sup@x.com' });
});

function open(schedule: ReportSchedule | null, events: string[] = []) {
  const onSaved = vi.fn();
  const onClose = vi.fn();
  const prepare = vi.fn(async () => {
    events.push('prepare');
  });
  server.use(
    http.get(PATH, () =>
      HttpResponse.json({ success: true, data: { schedule, timezone: 'America/Sao_Paulo', deliveries: [] } }),
    ),
  );
  const view = render(
    <ScheduleDialog report={report} prepare={prepare} onClose={onClose} onSaved={onSaved} />,
  );
  return { ...view, onSaved, onClose, prepare };
}

/** The form shows once the schedule answer is in. */
const loaded = () => screen.findByLabelText('Adicionar destinatário', {}, { timeout: 10_000 });

describe('ScheduleDialog', () => {
  it('a first schedule: the typed address is taken, the report re-saved, then the body sent without "enabled"', async () => {
    const events: string[] = [];
    const bodies: unknown[] = [];
    server.use(
      http.put(PATH, async ({ request }) => {
        events.push('put');
        const body = (await request.json()) as Record<string, unknown>;
        bodies.push(body);
        return HttpResponse.json({ success: true, data: { ...existing, ...body, enabled: true } });
      }),
    );
    const { onSaved } = open(null, events);
    const field = await loaded();
    fireEvent.change(field, { target: { value: 'Gestao@Empresa.com' } });
    fireEvent.click(screen.getByRole('button', { name: 'Agendar' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(events).toEqual(['prepare', 'put']);
    expect(bodies[0]).toEqual({
      frequency: 'weekly',
      weekday: 1,
      month_day: null,
      send_time: '07:00',
      recipients: ['sup@x.com', 'gestao@empresa.com'],
      formats: ['pdf'],
    });
    expect(onSaved.mock.calls[0][1]).toBe('Envio por e-mail agendado');
  });

  it('a changed schedule carries "enabled"; a second click while saving sends nothing more', async () => {
    let puts = 0;
    let sent: Record<string, unknown> = {};
    server.use(
      http.put(PATH, async ({ request }) => {
        puts += 1;
        sent = (await request.json()) as Record<string, unknown>;
        await delay(30);
        return HttpResponse.json({ success: true, data: { ...existing, ...sent } });
      }),
    );
    const { onSaved } = open(existing);
    await loaded();
    const save = screen.getByRole('button', { name: 'Salvar' });
    fireEvent.click(screen.getByRole('checkbox', { name: /Envio ativo/ }));
    fireEvent.click(save);
    fireEvent.click(save);
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(puts).toBe(1);
    expect(sent).toMatchObject({ enabled: false, send_time: '08:30', recipients: ['chefe@x.com'] });
    expect(onSaved.mock.calls[0][1]).toBe('Envio por e-mail atualizado');
  });

  it('a save that ends after the dialog closed still reaches onSaved', async () => {
    server.use(
      http.put(PATH, async () => {
        await delay(50);
        return HttpResponse.json({ success: true, data: existing });
      }),
    );
    const { onSaved, unmount } = open(null);
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Agendar' }));
    unmount();
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(existing, 'Envio por e-mail agendado'));
  });

  it('refuses without a recipient, and tells a refused re-save or an empty answer apart from success', async () => {
    server.use(http.put(PATH, () => HttpResponse.json({ success: true })));
    const { onSaved, prepare } = open(null);
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Tirar sup@x.com' }));
    fireEvent.click(screen.getByRole('button', { name: 'Agendar' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Informe pelo menos um destinatário.');
    expect(screen.getByLabelText('Adicionar destinatário')).toHaveFocus();
    expect(prepare).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText('Adicionar destinatário'), { target: { value: 'a@x.com' } });
    fireEvent.click(screen.getByRole('button', { name: 'Agendar' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Não foi possível concluir. Tente de novo.');
    expect(onSaved).not.toHaveBeenCalled();

    prepare.mockRejectedValueOnce(new Error('offline'));
    fireEvent.click(screen.getByRole('button', { name: 'Agendar' }));
    expect(await screen.findByText('Sem conexão com o servidor. Tente de novo.')).toBeInTheDocument();
  });

  it('a report with fixed dates locks the form but its schedule can still be removed', async () => {
    server.use(http.delete(PATH, () => HttpResponse.json({ success: true, data: null })));
    const onSaved = vi.fn();
    server.use(http.get(PATH, () => HttpResponse.json({ success: true, data: { schedule: existing } })));
    render(
      <ScheduleDialog
        report={{ ...report, period: { kind: 'custom', from: '2025-01-01', to: '2025-01-31' } }}
        prepare={async () => {}}
        onClose={() => {}}
        onSaved={onSaved}
      />,
    );
    expect(await screen.findByText('datas fixas', {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Salvar' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Enviar agora' })).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: 'Remover' }));
    expect(screen.getByText('Parar de enviar?')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Remover' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(null, 'Envio por e-mail removido'));
  });
});

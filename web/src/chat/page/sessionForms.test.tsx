import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import {
  agentStateLabel,
  closeSessionBody,
  TransferSessionForm,
  transferBody,
  transferChoices,
  type TransferTargets,
} from './sessionForms';

const targets: TransferTargets = {
  queues: [
    { id: 1, name: 'Suporte', channel: 'whatsapp' },
    { id: 2, name: 'Vendas' },
  ],
  agents: [
    { agent_number: '2001', name: 'Ana', state: 'available' },
    { agent_number: '2003', name: 'Beatriz', state: 'paused' },
  ],
};

describe('transfer form lists and bodies', () => {
  it.each([
    ['own queue and the user left out', 1, '2001', [2], ['2003']],
    ['nothing known to leave out', null, null, [1, 2], ['2001', '2003']],
    ['only the own queue', 1, '2003', [2], ['2001']],
  ])('%s', (_name, queue, me, queues, agents) => {
    const out = transferChoices(targets, queue, me);
    expect(out.queues.map((q) => q.id)).toEqual(queues);
    expect(out.agents.map((a) => a.agent_number)).toEqual(agents);
  });

  const choice = { queueId: 2, agentNumber: '2003', inboxAvailable: true };
  it.each([
    ['queue, note trimmed', 'queue', choice, '  ligar depois ', { target_queue_id: 2, note: 'ligar depois' }],
    ['agent, a note of blanks left out', 'agent', choice, '   ', { target_agent_number: '2003' }],
    ['inbox', 'inbox', choice, '', { target_inbox: 'hubspot' }],
    ['queue not chosen', 'queue', { ...choice, queueId: null }, '', null],
    ['agent not chosen', 'agent', { ...choice, agentNumber: null }, 'x', null],
    ['inbox unavailable', 'inbox', { ...choice, inboxAvailable: false }, '', null],
  ] as const)('%s', (_name, kind, c, note, body) => {
    expect(transferBody(kind, c, note)).toEqual(body);
  });

  it('the close body trims the note and keeps an empty one', () => {
    expect(closeSessionBody('spam', '  ok  ')).toEqual({ reason: 'spam', note: 'ok' });
    expect(closeSessionBody('resolved', '   ')).toEqual({ reason: 'resolved', note: '' });
  });

  it('agent states: known labels, unknown ones as they come, inherited names never', () => {
    expect(agentStateLabel('in_call')).toBe('Em chamada');
    expect(agentStateLabel('wrap_up')).toBe('wrap_up');
    expect(agentStateLabel('constructor')).toBe('constructor');
  });
});

describe('TransferSessionForm', () => {
  it('an unavailable inbox shows its reason and keeps "Transferir" off; the body carries only the kind shown', async () => {
    const onConfirm = vi.fn().mockResolvedValue(true);
    render(
      <TransferSessionForm
        myAgentNumber="2001"
        currentQueueId={1}
        load={() => Promise.resolve({ ...targets, inbox: { available: false, reason: 'Fora do ar' } })}
        onCancel={() => undefined}
        onConfirm={onConfirm}
      />,
    );
    await screen.findByRole('button', { name: /Vendas/ });
    expect(screen.queryByRole('button', { name: /Suporte/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Vendas/ }));
    fireEvent.click(screen.getByRole('button', { name: 'HubSpot' }));
    expect(screen.getByText('Fora do ar').className).toContain('text-warn');
    const send = screen.getByRole('button', { name: 'Transferir' });
    expect(send).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: 'Fila' }));
    expect(send).toHaveProperty('disabled', false);
    fireEvent.click(send);
    await waitFor(() => expect(onConfirm).toHaveBeenCalledWith({ target_queue_id: 2 }));
  });

  it('without an inbox there is no HubSpot chip; with no other queue the empty line shows', async () => {
    render(
      <TransferSessionForm
        currentQueueId={1}
        load={() => Promise.resolve({ queues: [{ id: 1, name: 'Suporte' }], agents: [] })}
        onCancel={() => undefined}
        onConfirm={() => Promise.resolve(true)}
      />,
    );
    await screen.findByText('Nenhuma outra fila ativa.');
    expect(screen.queryByRole('button', { name: 'HubSpot' })).toBeNull();
  });
});

import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { noteServerTimestamp, resetServerClock } from '../../session/serverClock';
import { WaitingBlock } from './WaitingBlock';

const NOW = Date.UTC(2026, 11, 15, 12, 0, 0);

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  resetServerClock();
});
afterEach(() => vi.useRealTimers());

describe('the waiting list', () => {
  it.each([
    ['in step with', 0],
    ['7 min ahead of', 7 * 60_000],
    ['7 min behind', -7 * 60_000],
  ])(
    'with the local clock %s the server, shows how long the customer has waited by the server',
    (_w, skew) => {
      noteServerTimestamp(new Date(NOW - skew).toISOString());
      const queuedAt = new Date(NOW - skew - 25_000).toISOString();
      render(
        <WaitingBlock
          waiting={[
            {
              session_id: 1,
              conversation_id: 10,
              customer_name: 'Rita',
              queue_name: 'Suporte',
              position: 1,
              queued_at: queuedAt,
              wait_seconds: 20,
            },
          ]}
          picking={[]}
        />,
      );
      expect(screen.getByText(/Aguardando há/)).toHaveTextContent('Aguardando há 00:00:25');
    },
  );
});

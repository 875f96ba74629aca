import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { WfmDayRow, type WfmDay } from './WfmWeekView';

const day = (kind: string): WfmDay => ({
  date: '2026-12-16',
  shift: { start: '2026-12-16T11:00:00Z', end: '2026-12-16T20:00:00Z' },
  breaks: 0,
  exception: { kind, status: 'requested' },
  holiday: '',
});

afterEach(cleanup);

describe('the requested chip of a day', () => {
  it.each([
    ['day_off', 'Pedido: Folga'],
    ['vacation', 'Pedido: Férias'],
    // A kind this client does not know has no label to show; its server key is not one.
    ['comp_time', 'Pedido:'],
  ])('%s reads "%s"', (kind, text) => {
    const { container } = render(<WfmDayRow day={day(kind)} today={false} />);
    const chip = [...container.querySelectorAll('span')].find((s) => s.textContent?.startsWith('Pedido'));
    expect(chip?.textContent?.trim()).toBe(text);
    expect(container.textContent).not.toContain('comp_time');
  });
});

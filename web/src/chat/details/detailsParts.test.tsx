import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { secondsBetween, ShowMoreBar, shownSessionRows } from './detailsParts';

describe('secondsBetween', () => {
  it.each([
    ['whole seconds, rounded down', '2026-01-01T10:00:00Z', '2026-01-01T10:01:30.900Z', 90],
    ['never below 0', '2026-01-01T10:00:05Z', '2026-01-01T10:00:00Z', 0],
    ['a missing start', null, '2026-01-01T10:00:00Z', 0],
    ['an unreadable end', '2026-01-01T10:00:00Z', 'ontem', 0],
  ])('%s', (_name, a, b, out) => expect(secondsBetween(a, b)).toBe(out));
});

describe('shown session rows', () => {
  const twelve = Array.from({ length: 12 }, (_, i) => ({ id: 100 - i }));
  it.each([
    ['the counter', 5, null, 5],
    ['stretched to the viewed 9th session', 5, 92, 9],
    ['never more than there are', 15, null, 12],
    ['an unknown viewed id changes nothing', 5, 7, 5],
  ])('%s', (_name, counter, viewed, rows) => expect(shownSessionRows(counter, twelve, viewed)).toBe(rows));
});

describe('ShowMoreBar', () => {
  it.each([
    ['12 rows, 5 shown', 5, 5, 12, ['Mostrar mais 7', 'faltam 7'], 10 + 5],
    ['exactly 6', 5, 5, 6, ['Mostrar mais 1', 'falta 1'], 15],
    ['far more', 5, 5, 40, ['Mostrar mais 10', 'faltam 35'], 15],
  ])('%s', (_name, shown, opened, total, texts, reported) => {
    const onChange = vi.fn();
    render(<ShowMoreBar shown={shown} opened={opened} total={total} onChange={onChange} />);
    for (const t of texts) expect(screen.getByText(t)).toBeTruthy();
    expect(screen.queryByText('Mostrar menos')).toBeNull();
    fireEvent.click(screen.getByText(texts[0]));
    expect(onChange).toHaveBeenCalledWith(reported);
  });

  it('all shown after opening: only "Mostrar menos", which reports 5; nothing when short', () => {
    const onChange = vi.fn();
    const { container, rerender } = render(
      <ShowMoreBar shown={12} opened={15} total={12} onChange={onChange} />,
    );
    expect(screen.queryByText(/Mostrar mais/)).toBeNull();
    fireEvent.click(screen.getByText('Mostrar menos'));
    expect(onChange).toHaveBeenCalledWith(5);
    rerender(<ShowMoreBar shown={3} opened={5} total={3} onChange={onChange} />);
    expect(container.textContent).toBe('');
  });
});

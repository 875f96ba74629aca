import { act, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failureText, statusTimeline, useLongPress, LONG_PRESS_MS } from './bubbleParts';

describe('failure line and status timeline', () => {
  it.each([
    [{}, { text: 'Falhou · Não entregue', tooltip: 'Não entregue' }],
    [
      { title: 'Número inválido', code: '131026' },
      { text: 'Falhou · Número inválido (131026)', tooltip: 'Número inválido' },
    ],
    [
      { message: 'fora do ar', details: 'tente depois' },
      { text: 'Falhou · Não entregue', tooltip: 'fora do ar — tente depois' },
    ],
  ])('failureText of %o', (error, expected) => {
    expect(failureText({ error })).toEqual(expected);
  });

  it('the timeline names each state in its order, unknown keys as they come', () => {
    const at = (h: number, m: number) => new Date(2026, 0, 5, h, m).toISOString();
    expect(
      statusTimeline({ status_at: { sent: at(9, 5), delivered: at(9, 6), queued: at(9, 7) } as never }),
    ).toBe('Enviada 09:05 · Entregue 09:06 · queued 09:07');
    expect(statusTimeline({})).toBeNull();
  });
});

describe('long press', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function Target({
    onPress,
    onClick,
  }: {
    onPress: (p: { x: number; y: number }) => void;
    onClick: () => void;
  }) {
    const handlers = useLongPress(onPress);
    return (
      <button type="button" data-testid="t" {...handlers} onClick={onClick}>
        x
      </button>
    );
  }

  const down = (el: Element, x = 10, y = 10, pointerType = 'touch') =>
    fireEvent.pointerDown(el, { pointerType, clientX: x, clientY: y });

  it.each([
    ['held 500 ms', (_el: Element) => act(() => void vi.advanceTimersByTime(LONG_PRESS_MS)), 1],
    [
      'released at 499 ms',
      (el: Element) => {
        act(() => void vi.advanceTimersByTime(LONG_PRESS_MS - 1));
        fireEvent.pointerUp(el);
        act(() => void vi.advanceTimersByTime(10));
      },
      0,
    ],
    [
      'moved 11 px',
      (el: Element) => {
        fireEvent.pointerMove(el, { clientX: 21, clientY: 10 });
        act(() => void vi.advanceTimersByTime(LONG_PRESS_MS));
      },
      0,
    ],
    [
      'moved 10 px',
      (el: Element) => {
        fireEvent.pointerMove(el, { clientX: 16, clientY: 18 });
        act(() => void vi.advanceTimersByTime(LONG_PRESS_MS));
      },
      1,
    ],
  ])('a touch %s', (_n, then, fired) => {
    const onPress = vi.fn();
    const { getByTestId } = render(<Target onPress={onPress} onClick={() => undefined} />);
    const el = getByTestId('t');
    down(el);
    then(el);
    expect(onPress).toHaveBeenCalledTimes(fired);
    if (fired) expect(onPress).toHaveBeenCalledWith({ x: 10, y: 10 });
  });

  it('the click after a fired press is swallowed, the next one is not; a mouse never presses long', () => {
    const onPress = vi.fn();
    const onClick = vi.fn();
    const { getByTestId } = render(<Target onPress={onPress} onClick={onClick} />);
    const el = getByTestId('t');
    down(el);
    act(() => void vi.advanceTimersByTime(LONG_PRESS_MS));
    fireEvent.click(el);
    expect(onClick).not.toHaveBeenCalled();
    fireEvent.click(el);
    expect(onClick).toHaveBeenCalledTimes(1);
    down(el, 10, 10, 'mouse');
    act(() => void vi.advanceTimersByTime(LONG_PRESS_MS * 2));
    expect(onPress).toHaveBeenCalledTimes(1);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showFlash, useFlashStore } from './flash';

const texts = () => useFlashStore.getState().items.map((item) => item.text);

describe('flash messages', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useFlashStore.setState({ items: [] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('keeps only the last three and numbers them upwards', () => {
    showFlash('um');
    showFlash('dois');
    showFlash('três');
    showFlash('quatro');
    expect(texts()).toEqual(['dois', 'três', 'quatro']);
    const ids = useFlashStore.getState().items.map((item) => item.id);
    expect(ids[1]).toBe(ids[0] + 1);
    expect(ids[2]).toBe(ids[1] + 1);
  });

  it('removes info after 2500 ms and errors after 5000 ms', () => {
    showFlash('salvo');
    showFlash('falhou', 'error');
    vi.advanceTimersByTime(2499);
    expect(texts()).toEqual(['salvo', 'falhou']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(['falhou']);
    vi.advanceTimersByTime(2499);
    expect(texts()).toEqual(['falhou']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('moves a repeated text to the end with a fresh duration', () => {
    showFlash('copiado');
    showFlash('outro');
    vi.advanceTimersByTime(2000);
    showFlash('copiado');
    expect(texts()).toEqual(['outro', 'copiado']);
    // The first copy's timer fires now and must not take the new copy with it.
    vi.advanceTimersByTime(500);
    expect(texts()).toEqual(['copiado']);
    vi.advanceTimersByTime(1999);
    expect(texts()).toEqual(['copiado']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('never reuses an id, so an old timer cannot remove a newer message', () => {
    showFlash('a');
    const first = useFlashStore.getState().items[0].id;
    useFlashStore.getState().dismiss(first);
    showFlash('b');
    expect(useFlashStore.getState().items[0].id).toBeGreaterThan(first);
    useFlashStore.getState().dismiss(first);
    expect(texts()).toEqual(['b']);
  });
});

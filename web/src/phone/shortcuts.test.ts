import { describe, expect, it, vi } from 'vitest';
import { matchesShortcut, shortcutFromEvent } from './shortcuts';

const key = (
  k: string,
  mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey', boolean>> = {},
) => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('shortcut matching', () => {
  it.each([
    [key('k', { ctrlKey: true }), 'Ctrl+K', true],
    [key('k', { metaKey: true }), 'Ctrl+K', true],
    [key('k'), 'Ctrl+K', false],
    [key('m', { ctrlKey: true }), 'M', false],
    [key('m'), 'M', true],
    [key('K', { ctrlKey: true, shiftKey: true }), 'Ctrl+K', false],
    [key('+', { ctrlKey: true }), 'Ctrl++', false],
    [key('Enter', { ctrlKey: true }), 'Ctrl+Enter', true],
    [key('k', { ctrlKey: true }), '', false],
  ])('%j against %s is %s', (event, binding, expected) => {
    expect(matchesShortcut(event, binding)).toBe(expected);
  });

  it('names a key press as settings records it', () => {
    expect(shortcutFromEvent(key(' ', { ctrlKey: true, altKey: true, shiftKey: true }))).toBe(
      'Ctrl+Alt+Shift+Space',
    );
    expect(shortcutFromEvent(key('Shift', { shiftKey: true }))).toBeNull();
    expect(shortcutFromEvent(key('d', { metaKey: true }))).toBe('Ctrl+D');
  });
});

describe('stored shortcuts', () => {
  it('lay stored bindings over the defaults, so a newer action keeps its default', async () => {
    localStorage.setItem(
      'qev-uc-shortcuts',
      JSON.stringify({ state: { enabled: true, bindings: { mute: 'Ctrl+M' } }, version: 0 }),
    );
    vi.resetModules();
    const { useShortcutsStore } = await import('./shortcuts');
    const s = useShortcutsStore.getState();
    expect(s.enabled).toBe(true);
    expect(s.bindings.mute).toBe('Ctrl+M');
    expect(s.bindings.globalSearch).toBe('Ctrl+K');
    localStorage.removeItem('qev-uc-shortcuts');
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  DEFAULT_SHORTCUTS,
  SHORTCUT_ACTIONS,
  isTypingTarget,
  matchesShortcut,
  normalizeKeyName,
  shortcutFromEvent,
} from './shortcuts';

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
    [key('d', { metaKey: true }), 'Ctrl+D', true],
    [key('m', { ctrlKey: true }), 'Ctrl+M', true],
    [key('M', { shiftKey: true }), 'M', false],
    [key('M', { shiftKey: true }), 'Shift+M', true],
    [key('h', { altKey: true }), 'H', false],
    [key('h', { altKey: true }), 'Alt+H', true],
    [key('Escape'), 'Escape', true],
    [key('escape'), 'Escape', false],
    [key(' '), 'Space', true],
    [key('+'), '+', false],
    [key('k', { ctrlKey: true }), null, false],
    [key('k', { ctrlKey: true }), undefined, false],
  ])('%j against %s is %s', (event, binding, expected) => {
    expect(matchesShortcut(event, binding)).toBe(expected);
  });

  it('names a key press as settings records it', () => {
    expect(shortcutFromEvent(key(' ', { ctrlKey: true, altKey: true, shiftKey: true }))).toBe(
      'Ctrl+Alt+Shift+Space',
    );
    expect(shortcutFromEvent(key('Shift', { shiftKey: true }))).toBeNull();
    expect(shortcutFromEvent(key('d', { metaKey: true }))).toBe('Ctrl+D');
    expect(shortcutFromEvent(key('Enter', { ctrlKey: true }))).toBe('Ctrl+Enter');
    for (const k of ['Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Unidentified', 'Dead'])
      expect(shortcutFromEvent(key(k))).toBeNull();
  });

  it('normalises key names: one character upper-cased, space named, longer names kept', () => {
    expect(['m', ' ', 'ç', 'ArrowUp', '#'].map(normalizeKeyName)).toEqual([
      'M',
      'Space',
      'Ç',
      'ArrowUp',
      '#',
    ]);
  });

  it('every recorded combination matches the press it was recorded from', () => {
    const presses = [key('m'), key('d', { metaKey: true }), key(' ', { altKey: true, shiftKey: true })];
    for (const press of presses) expect(matchesShortcut(press, shortcutFromEvent(press))).toBe(true);
  });

  it('tells typing targets apart', () => {
    const editable = document.createElement('div');
    editable.contentEditable = 'true';
    // jsdom does not derive isContentEditable from the attribute.
    Object.defineProperty(editable, 'isContentEditable', { value: true });
    const cases: Array<[EventTarget | null, boolean]> = [
      [document.createElement('input'), true],
      [document.createElement('textarea'), true],
      [editable, true],
      [document.createElement('button'), false],
      [document.body, false],
      [window, false],
      [null, false],
    ];
    for (const [target, expected] of cases) expect(isTypingTarget({ target })).toBe(expected);
  });
});

describe('shortcut catalogue', () => {
  it('gives every catalogued action a default, in catalogue order', () => {
    expect(SHORTCUT_ACTIONS.map((a) => a.action)).toEqual(Object.keys(DEFAULT_SHORTCUTS));
  });
});

describe('stored shortcuts', () => {
  afterEach(() => localStorage.removeItem('qev-uc-shortcuts'));

  async function freshStore() {
    vi.resetModules();
    return (await import('./shortcuts')).useShortcutsStore;
  }

  it('start switched off with every default on a fresh installation', async () => {
    const store = await freshStore();
    expect(store.getState().enabled).toBe(false);
    expect(store.getState().bindings).toEqual(DEFAULT_SHORTCUTS);
  });

  it('write the switch and bindings under their key, and reset leaves the switch alone', async () => {
    const store = await freshStore();
    store.getState().setEnabled(true);
    store.getState().setBinding('mute', 'Ctrl+M');
    expect(JSON.parse(localStorage.getItem('qev-uc-shortcuts') ?? 'null')).toEqual({
      state: { enabled: true, bindings: { ...DEFAULT_SHORTCUTS, mute: 'Ctrl+M' } },
      version: 0,
    });
    store.getState().resetBindings();
    expect(store.getState().enabled).toBe(true);
    expect(store.getState().bindings).toEqual(DEFAULT_SHORTCUTS);
    // A reset hands out a copy: changing it later leaves the defaults as they were.
    store.getState().setBinding('hold', 'Ctrl+H');
    expect(DEFAULT_SHORTCUTS.hold).toBe('H');
  });

  it('ignore an unreadable stored record', async () => {
    localStorage.setItem('qev-uc-shortcuts', '{not json');
    const store = await freshStore();
    expect(store.getState().enabled).toBe(false);
    expect(store.getState().bindings).toEqual(DEFAULT_SHORTCUTS);
  });

  it.each([
    ['a binding that is an object', { enabled: true, bindings: { mute: { key: 'M' } } }],
    ['a switch that is a text', { enabled: 'yes', bindings: {} }],
    ['bindings that are a list', { enabled: true, bindings: ['M'] }],
  ])('read back %s as no stored record', async (_, state) => {
    localStorage.setItem('qev-uc-shortcuts', JSON.stringify({ state, version: 0 }));
    const store = await freshStore();
    expect(store.getState().enabled).toBe(false);
    expect(store.getState().bindings).toEqual(DEFAULT_SHORTCUTS);
  });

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

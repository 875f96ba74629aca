import { describe, expect, it } from 'vitest';
import { agentNavDot, isNavItemActive, NAV_ITEMS, visibleNavItems, type NavItem } from './navItems';
import { pageTitleFor } from './useNavItems';
import { splitBottomBar } from './BottomBar';

const features =
  (...names: string[]) =>
  (name: string) =>
    names.includes(name);

const keys = (items: NavItem[]) => items.map((i) => i.key);

describe('visibleNavItems', () => {
  it.each([
    {
      name: 'softphone hides the separate recent-calls entry',
      has: features('softphone', 'call_history', 'settings'),
      expected: ['softphone', 'settings'],
    },
    {
      name: 'call history alone shows "Recentes"',
      has: features('call_history'),
      expected: ['call_history'],
    },
    {
      name: 'chat shows both the internal and the customer entries',
      has: features('chat', 'contacts'),
      expected: ['chat', 'chat_external', 'contacts'],
    },
    { name: 'no features, no entries', has: features(), expected: [] },
  ])('$name', ({ has, expected }) => {
    expect(keys(visibleNavItems(has, []))).toEqual(expected);
  });

  it('shows supervisor entries only for the granted views, none before the scope arrives', () => {
    const has = features('supervisor');
    expect(keys(visibleNavItems(has, []))).toEqual([]);
    expect(keys(visibleNavItems(has, [], ['history']))).toEqual(['supervisor_history']);
    expect(keys(visibleNavItems(has, [], ['dashboard', 'history']))).toEqual([
      'supervisor_dashboard',
      'supervisor_history',
    ]);
  });

  it('shows knowledge for a user with a knowledge base, whatever the feature list says', () => {
    expect(keys(visibleNavItems(features('knowledge'), [], [], false))).toEqual([]);
    expect(keys(visibleNavItems(features(), [], [], true))).toEqual(['knowledge']);
  });

  it("sorts by the user's order, keeps unnamed entries in table order after it, and pins settings last", () => {
    const has = features('softphone', 'chat', 'contacts', 'agent', 'settings');
    expect(keys(visibleNavItems(has, ['contacts', 'chat']))).toEqual([
      'contacts',
      'chat',
      'softphone',
      'chat_external',
      'agent',
      'settings',
    ]);
    // A stored order naming the pinned entry first, or keys that no longer exist, does not move it.
    expect(keys(visibleNavItems(has, ['settings', 'gone', 'agent']))).toEqual([
      'agent',
      'softphone',
      'chat',
      'chat_external',
      'contacts',
      'settings',
    ]);
  });
});

describe('isNavItemActive and the page title', () => {
  const byKey = (key: string) => NAV_ITEMS.find((i) => i.key === key)!;

  it('matches the softphone entry exactly and the others also for deeper paths', () => {
    expect(isNavItemActive(byKey('softphone'), '/')).toBe(true);
    expect(isNavItemActive(byKey('softphone'), '/chat')).toBe(false);
    expect(isNavItemActive(byKey('chat'), '/chat/42')).toBe(true);
    expect(isNavItemActive(byKey('chat'), '/chatter')).toBe(false);
  });

  it.each([
    ['/', ['softphone'], 'Chamadas'],
    ['/recents', ['softphone'], 'Recentes'],
    ['/supervisor', [], 'Supervisor'],
    ['/knowledge', ['softphone'], 'Quilmo'],
    ['/knowledge/abc', ['knowledge'], 'Base de conhecimento'],
    ['/supervisor/history', ['supervisor_history'], 'Relatórios Históricos'],
  ])('at %s with %j the title is %s', (path, visible, title) => {
    const items = NAV_ITEMS.filter((i) => visible.includes(i.key));
    expect(pageTitleFor(path, items)).toBe(title);
  });
});

describe('the agent dot', () => {
  it.each([
    ['available', 'ringing', 'amber'],
    ['available', 'in_call', 'primary'],
    ['paused', 'in_call', 'primary'],
    ['available', null, 'green'],
    ['paused', null, 'amber'],
    ['logged_out', null, null],
    ['unknown', 'available', null],
  ])('state %s with activity %s gives %s', (state, activity, dot) => {
    expect(agentNavDot(state, activity)).toBe(dot);
  });
});

describe('the bottom bar split', () => {
  const items = (n: number) => NAV_ITEMS.slice(0, n);

  it('gives every entry a tab up to five', () => {
    expect(splitBottomBar(items(5))).toEqual({ tabs: items(5), more: [] });
  });

  it('keeps four tabs and moves the rest, the pinned settings entry included, to "Mais"', () => {
    const six = [...NAV_ITEMS.slice(0, 5), NAV_ITEMS[NAV_ITEMS.length - 1]];
    const { tabs, more } = splitBottomBar(six);
    expect(keys(tabs)).toEqual(keys(six.slice(0, 4)));
    expect(keys(more)).toEqual([six[4].key, 'settings']);
  });
});

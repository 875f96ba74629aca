import { afterEach, describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import type { Contact } from '../../session/records/contact';
import {
  buildContactsView,
  contactDayLabel,
  contactsCountText,
  firstName,
  formatSince,
  readViewMode,
  CONTACTS_VIEW_KEY,
} from './contactsModel';
import { presenceSinceOf, recordPresenceChanges, resetPresenceTrackerForTests } from './presenceTracker';

inTimeZone('America/Sao_Paulo');

const directory: Contact[] = [
  { id: 1, display_name: 'José Almeida', extension_number: '2001', department_name: 'Vendas' },
  { id: 2, display_name: 'ana Beatriz', extension_number: '1003', department_name: 'Suporte 20' },
  { id: 3, display_name: 'Carla Dias', extension_number: '1500' },
  { id: 4, display_name: 'Ângelo Reis', extension_number: '1400', department_name: 'Vendas' },
];
const presence = { '2001': 'ringing', '1003': 'dnd', '1400': 'Available' };

describe('buildContactsView', () => {
  it('sorts by name ignoring case and accents, and reads each presence', () => {
    const view = buildContactsView(directory, presence, '', '', 'all');
    expect(view.all.map((c) => [c.display_name, c.presence])).toEqual([
      ['ana Beatriz', 'away'],
      ['Ângelo Reis', 'available'],
      ['Carla Dias', 'offline'],
      ['José Almeida', 'busy'],
    ]);
    expect(view.departments).toEqual(['Suporte 20', 'Vendas']);
  });

  it.each([
    ['jose', ['José Almeida']],
    ['ANGELO', ['Ângelo Reis']],
    ['20', ['ana Beatriz', 'José Almeida']],
    ['1500', ['Carla Dias']],
    ['carla', ['Carla Dias']],
    ['vendas', ['Ângelo Reis', 'José Almeida']],
    ['xyz', []],
  ])('the search %s finds %j', (search, names) => {
    expect(
      buildContactsView(directory, presence, `  ${search} `, '', 'all').shown.map((c) => c.display_name),
    ).toEqual(names);
  });

  it('chip counts follow search and department; the header counts online over all', () => {
    const view = buildContactsView(directory, presence, '', 'Vendas', 'all');
    expect(view.counts).toEqual({ all: 2, online: 2, away: 0, offline: 0 });
    expect(view.onlineTotal).toBe(2);
    expect(buildContactsView(directory, presence, '', 'Vendas', 'away').shown).toEqual([]);
    expect(buildContactsView(directory, presence, 'carla', '', 'all').counts).toEqual({
      all: 1,
      online: 0,
      away: 0,
      offline: 1,
    });
    expect(contactsCountText(4, 2)).toBe('4 contatos · 2 online');
    expect(contactsCountText(1, 0)).toBe('1 contato · 0 online');
  });

  it('a department that left the directory falls back to all', () => {
    const view = buildContactsView(directory.slice(1, 3), presence, '', 'Vendas', 'all');
    expect(view.department).toBe('');
    expect(view.shown).toHaveLength(2);
  });
});

describe('dates of the panel', () => {
  const now = () => new Date(2026, 2, 11, 15, 0); // a Wednesday
  it.each([
    [[2026, 2, 11, 8, 5], 'Hoje', '08:05'],
    [[2026, 2, 10, 23, 59], 'Ontem', 'Ontem 23:59'],
    [[2026, 2, 8, 10, 0], 'Dom', 'Dom 10:00'],
    [[2026, 2, 4, 10, 0], '04/03', '04/03 10:00'],
    [[2025, 11, 31, 10, 0], '31/12/2025', '31/12/2025 10:00'],
    [[2026, 2, 20, 10, 0], '20/03/2026', '20/03/2026 10:00'],
  ] as const)('%j is "%s" and since "%s"', ([y, mo, d, h, mi], label, since) => {
    const at = new Date(y, mo, d, h, mi);
    expect(contactDayLabel(at, now())).toBe(label);
    expect(formatSince(at, now())).toBe(since);
  });

  it('first names', () => {
    expect(firstName('  Ana  Souza ')).toBe('Ana');
    expect(firstName('   ')).toBe('   ');
  });
});

describe('presence tracker', () => {
  afterEach(() => resetPresenceTrackerForTests());

  it('knows no start for what it saw first, and the time of every later change', () => {
    recordPresenceChanges({ '1001': 'available', '1002': 'offline' }, 1000);
    expect(presenceSinceOf('1001', 'available')).toBeNull();
    recordPresenceChanges({ '1001': 'inuse', '1002': 'offline' }, 2000);
    expect(presenceSinceOf('1001', 'busy')).toBe(2000);
    expect(presenceSinceOf('1002', 'offline')).toBeNull();
    // "ringing" and "inuse" are both busy: no new start.
    recordPresenceChanges({ '1001': 'ringing' }, 3000);
    expect(presenceSinceOf('1001', 'busy')).toBe(2000);
    // Gone from the map: the entry stays; a presence that differs from it has no known start.
    expect(presenceSinceOf('1002', 'offline')).toBeNull();
    expect(presenceSinceOf('1001', 'available')).toBeNull();
    recordPresenceChanges({ '1003': 'dnd' }, 4000);
    expect(presenceSinceOf('1003', 'away')).toBeNull();
  });
});

it('the stored view mode: "list" gives the list, anything else the grid', () => {
  localStorage.setItem(CONTACTS_VIEW_KEY, 'list');
  expect(readViewMode()).toBe('list');
  localStorage.setItem(CONTACTS_VIEW_KEY, 'tiles');
  expect(readViewMode()).toBe('grid');
  localStorage.removeItem(CONTACTS_VIEW_KEY);
  expect(readViewMode()).toBe('grid');
});

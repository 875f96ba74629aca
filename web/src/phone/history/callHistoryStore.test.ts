import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { portalApi } from '../../auth/portalApi';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import {
  classifyHistoryError,
  compareCallHistoryEntries,
  historyCacheKey,
  historyCursor,
  historyFilterParams,
  historyViewKey,
  readHistoryCache,
  reconcileHistoryPage,
  useCallHistoryStore,
  type CallHistoryEntry,
} from './callHistoryStore';

const at = (minute: number) => `2026-03-02T12:${String(minute).padStart(2, '0')}:00.000Z`;
const e = (
  id: number,
  minute: number,
  status = 'answered',
  extra: Partial<CallHistoryEntry> = {},
): CallHistoryEntry => ({
  id,
  started_at: at(minute),
  status,
  direction: 'inbound',
  remote_number: `55${id}`,
  remote_name: `Pessoa ${id}`,
  talk_seconds: 0,
  ...extra,
});
const ids = (list: readonly CallHistoryEntry[]) => list.map((x) => x.id);
const page = (entries: CallHistoryEntry[], extra: Record<string, unknown> = {}) => ({
  success: true,
  data: {
    entries,
    has_more: false,
    missed_seen_at: null,
    missed_unseen: 0,
    cleared_before: null,
    filters_applied: false,
    ...extra,
  },
});
const clientError = (status: number) =>
  new HttpError({
    message: `HTTP ${status}`,
    status,
    requestSent: true,
    method: 'GET',
    url: '/v1/portal/call-history',
  });
const httpError = (status: number) => Object.assign(new Error(`HTTP ${status}`), { response: { status } });

beforeEach(() => {
  useSessionStore.setState({ accessToken: 'tok', apiBaseUrl: 'https://qev.test', sipExtension: '1001' });
  useCallHistoryStore.getState().reset();
  localStorage.clear();
});
afterEach(() => vi.restoreAllMocks());

describe('order, cursor and reconciling a first page', () => {
  it('equal start times put the larger id first; the cursor is the oldest, smaller id among equals', () => {
    const list = [e(1, 5), e(3, 5), e(2, 9)].sort(compareCallHistoryEntries);
    expect(ids(list)).toEqual([2, 3, 1]);
    expect(historyCursor(list)).toEqual({ before: at(5), before_id: 1 });
    expect(historyCursor([])).toBeNull();
  });

  const loaded = [e(10, 30), e(9, 20), e(8, 10), e(7, 5)];
  it.each<[string, CallHistoryEntry[], boolean, number[], boolean]>([
    ['an empty page', [], true, [], false],
    ['a whole history (has_more false)', [e(11, 40), e(10, 30)], false, [11, 10], false],
    ['a page that does not reach the loaded list (a gap)', [e(13, 50), e(12, 45)], true, [13, 12], false],
    ['an overlap keeps the older entries', [e(11, 40), e(10, 30), e(9, 20)], true, [11, 10, 9, 8, 7], true],
    [
      'a loaded entry inside the page range it no longer holds is dropped',
      [e(11, 40), e(9, 20)],
      true,
      [11, 9, 8, 7],
      true,
    ],
  ])('%s', (_name, fresh, hasMore, expected, keptOlder) => {
    const result = reconcileHistoryPage(loaded, fresh, hasMore);
    expect([ids(result.entries), result.keptOlder]).toEqual([expected, keptOlder]);
  });

  it('an overlapping first page keeps hasMore; a gap takes the page’s', async () => {
    const get = vi.spyOn(portalApi, 'callHistory');
    get.mockResolvedValueOnce(page([e(10, 30), e(9, 20)], { has_more: true }));
    await useCallHistoryStore.getState().hydrate();
    get.mockResolvedValueOnce(page([e(8, 10)], { has_more: false }));
    await useCallHistoryStore.getState().loadMore();
    expect(useCallHistoryStore.getState().hasMore).toBe(false);
    get.mockResolvedValueOnce(page([e(11, 40), e(10, 30)], { has_more: true }));
    await useCallHistoryStore.getState().refresh(true);
    expect(ids(useCallHistoryStore.getState().entries)).toEqual([11, 10, 9, 8]);
    expect(useCallHistoryStore.getState().hasMore).toBe(false);
    expect(get.mock.calls[1][0]).toMatchObject({ before: at(20), before_id: '9' });
  });
});

describe('events and the missed counter', () => {
  async function loadedWith(entries: CallHistoryEntry[], missedSeenAt: string | null, missedUnseen: number) {
    vi.spyOn(portalApi, 'callHistory').mockResolvedValue(
      page(entries, { missed_seen_at: missedSeenAt, missed_unseen: missedUnseen }),
    );
    await useCallHistoryStore.getState().hydrate();
  }
  const apply = (event: string, data: Record<string, unknown>) =>
    useCallHistoryStore.getState().applyEvent(event, data);
  const state = () => useCallHistoryStore.getState();

  it('a missed call replaced by an answered one, and back; never below 0', async () => {
    await loadedWith([e(1, 10)], at(5), 0);
    apply('call_history.added', e(2, 20, 'missed') as never);
    expect(state().missedUnseen).toBe(1);
    apply('call_history.updated', e(2, 20, 'answered') as never);
    expect(state().missedUnseen).toBe(0);
    apply('call_history.updated', e(2, 20, 'answered') as never);
    expect(state().missedUnseen).toBe(0);
    apply('call_history.added', e(3, 3, 'missed') as never);
    expect(state().missedUnseen).toBe(0);
    expect(ids(state().entries)).toEqual([2, 1, 3]);
  });

  it('names pass through the caller-name rule on the way in', async () => {
    await loadedWith([e(1, 10, 'answered', { remote_name: 'Anonymous' })], null, 0);
    apply('call_history.added', e(2, 20, 'answered', { remote_name: ' <unknown> ' }) as never);
    expect(state().entries.map((x) => x.remote_name)).toEqual(['', '']);
  });

  it('an id hidden in this run, a start before the clear and malformed events are ignored', async () => {
    vi.spyOn(portalApi, 'callHistory').mockResolvedValue(
      page([e(1, 10), e(2, 20, 'missed')], { missed_unseen: 1, cleared_before: at(8) }),
    );
    await useCallHistoryStore.getState().hydrate();
    apply('call_history.hidden', { id: 2 });
    expect([ids(state().entries), state().missedUnseen]).toEqual([[1], 0]);
    apply('call_history.added', e(2, 20, 'missed') as never);
    apply('call_history.added', e(3, 7, 'missed') as never);
    apply('call_history.added', { id: 'x', started_at: at(30) });
    apply('call_history.added', { id: 4 });
    apply('call_history.hidden', { id: 0 });
    apply('call_history.other', e(5, 30) as never);
    expect([ids(state().entries), state().missedUnseen]).toEqual([[1], 0]);
  });

  it('seen and cleared recount from what is loaded, then read the badge from the server', async () => {
    await loadedWith([e(1, 10, 'missed'), e(2, 20, 'missed'), e(3, 30, 'missed')], null, 3);
    const badge = vi.spyOn(portalApi, 'callHistory').mockResolvedValue(page([], { missed_unseen: 1 }));
    apply('call_history.seen', { missed_seen_at: at(15) });
    expect(state().missedUnseen).toBe(2);
    await vi.waitFor(() => expect(state().missedUnseen).toBe(1));
    expect(badge).toHaveBeenCalledWith(expect.objectContaining({ limit: '1' }));
    apply('call_history.cleared', { cleared_before: at(25) });
    expect(ids(state().entries)).toEqual([3]);
    expect(state().hasMore).toBe(false);
  });
});

describe('edits made at once', () => {
  async function loaded() {
    vi.spyOn(portalApi, 'callHistory').mockResolvedValue(
      page([e(1, 10), e(2, 20, 'missed')], { missed_unseen: 1, has_more: true }),
    );
    await useCallHistoryStore.getState().hydrate();
  }
  it.each<[string, unknown, number[]]>([
    ['a 404 counts as done', httpError(404), [1]],
    ['a 500 brings the entry back', httpError(500), [2, 1]],
  ])('remove: %s', async (_name, failure, expected) => {
    await loaded();
    vi.spyOn(portalApi, 'callHistoryDelete').mockRejectedValue(failure);
    await useCallHistoryStore.getState().remove(2);
    expect(ids(useCallHistoryStore.getState().entries)).toEqual(expected);
    expect(useCallHistoryStore.getState().missedUnseen).toBe(expected.length === 2 ? 1 : 0);
  });

  it('clearAll refused puts back entries, hasMore, the counter and the old clear time', async () => {
    await loaded();
    vi.spyOn(portalApi, 'callHistoryClear').mockRejectedValue(httpError(500));
    await useCallHistoryStore.getState().clearAll();
    const s = useCallHistoryStore.getState();
    expect([ids(s.entries), s.hasMore, s.missedUnseen]).toEqual([[2, 1], true, 1]);
    useCallHistoryStore.getState().applyEvent('call_history.added', e(3, 1) as never);
    expect(ids(useCallHistoryStore.getState().entries)).toContain(3);
  });

  it('markSeen before the first page does nothing', async () => {
    const seen = vi.spyOn(portalApi, 'callHistoryMarkSeen');
    await useCallHistoryStore.getState().markSeen();
    expect(seen).not.toHaveBeenCalled();
  });
});

describe('view, errors and cache', () => {
  it('the view key holds the whole text; the server gets its first 80 characters', () => {
    const long = ` ${'Ab'.repeat(50)} `;
    expect(historyViewKey('missed', long, true)).toBe(`missed|${'ab'.repeat(50)}|1`);
    expect(historyFilterParams('all', long)).toEqual({ q: 'Ab'.repeat(40) });
    expect(historyFilterParams('outbound', '  ')).toEqual({ kind: 'outbound' });
  });

  it('a server that ignores filters turns the view local; an answer for a replaced view is dropped', async () => {
    let release: (v: unknown) => void = () => undefined;
    const get = vi.spyOn(portalApi, 'callHistory');
    get.mockReturnValueOnce(new Promise((r) => (release = r)) as never);
    useCallHistoryStore.getState().setView('missed', '');
    get.mockResolvedValueOnce(page([e(5, 5)], { filters_applied: false }));
    useCallHistoryStore.getState().setView('outbound', '');
    await vi.waitFor(() => expect(useCallHistoryStore.getState().view?.loading).toBe(false));
    release(page([e(9, 9)], { filters_applied: true }));
    await Promise.resolve();
    expect(useCallHistoryStore.getState().view).toMatchObject({
      filter: 'outbound',
      serverSide: false,
      hasMore: false,
      entries: [],
    });
  });

  it.each<[unknown, string]>([
    [httpError(404), 'unsupported'],
    [httpError(501), 'unsupported'],
    [httpError(500), 'network'],
    [clientError(404), 'unsupported'],
    [clientError(501), 'unsupported'],
    [clientError(403), 'network'],
    [new Error('timeout'), 'network'],
    [new Error('empty response'), 'network'],
  ])('classifyHistoryError %#', (error, kind) => {
    expect(classifyHistoryError(error)).toBe(kind);
  });

  it('an envelope without data is a network failure; the cached list stays', async () => {
    const key = historyCacheKey('https://qev.test', '1001') as string;
    localStorage.setItem(
      key,
      JSON.stringify({ v: 1, entries: [e(1, 10)], missedSeenAt: null, missedUnseen: 2, showElsewhere: true }),
    );
    vi.spyOn(portalApi, 'callHistory').mockResolvedValue({ success: true });
    await useCallHistoryStore.getState().hydrate();
    expect(useCallHistoryStore.getState()).toMatchObject({
      error: 'network',
      loaded: false,
      missedUnseen: 2,
      showElsewhere: true,
    });
    expect(ids(useCallHistoryStore.getState().entries)).toEqual([1]);
  });

  it.each<[string, string | null, boolean]>([
    ['a valid record', JSON.stringify({ v: 1, entries: [] }), true],
    ['another version', JSON.stringify({ v: 2, entries: [] }), false],
    ['entries not a list', JSON.stringify({ v: 1, entries: {} }), false],
    [
      'an entry whose name is an object',
      JSON.stringify({
        v: 1,
        entries: [{ id: 1, started_at: '2026-03-10T12:00:00Z', remote_name: { n: 'Ana' } }],
      }),
      false,
    ],
    ['an entry without its start', JSON.stringify({ v: 1, entries: [{ id: 1, remote_name: 'Ana' }] }), false],
    ['a version that is a text', JSON.stringify({ v: '1', entries: [] }), false],
    ['broken JSON', '{', false],
    ['nothing', null, false],
  ])('readHistoryCache: %s', (_name, text, valid) => {
    const key = 'qlm:call-history:x:1';
    if (text !== null) localStorage.setItem(key, text);
    expect(readHistoryCache(key) !== null).toBe(valid);
  });

  it('writes the cache half a second after changes and removes it at sign-out', async () => {
    vi.useFakeTimers();
    try {
      vi.spyOn(portalApi, 'callHistory').mockResolvedValue(page([e(1, 10)]));
      await useCallHistoryStore.getState().hydrate();
      const key = historyCacheKey('https://qev.test', '1001') as string;
      await vi.advanceTimersByTimeAsync(499);
      expect(localStorage.getItem(key)).toBeNull();
      await vi.advanceTimersByTimeAsync(1);
      expect(readHistoryCache(key)?.entries.map((x) => x.id)).toEqual([1]);
      localStorage.setItem('qlm:missed-seen-at', 'x');
      useSessionStore.setState({ accessToken: '', sipExtension: '' });
      expect(localStorage.getItem(key)).toBeNull();
      expect(localStorage.getItem('qlm:missed-seen-at')).toBeNull();
      expect(useCallHistoryStore.getState().entries).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

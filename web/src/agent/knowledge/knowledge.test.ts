import { createElement } from 'react';
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { useTranscriptStore } from '../transcript/transcriptStore';
import { newTranscriptSession } from '../transcript/transcriptModel';
import { KnowledgeBasesLoader } from './KnowledgeBasesLoader';
import {
  buildAskHistory,
  KB_ASK_TIMEOUT_MS,
  KB_BASES_POLL_MS,
  kbSelectionStorageKey,
  knowledgeApi,
  readKbSelection,
  reconcileKbSelection,
  type KnowledgeBase,
  type ThreadEntry,
} from './knowledgeModel';
import { useKnowledgeStore } from './knowledgeStore';
import { formatSourceLabel, formatSourcePages, kbBaseTooltip, openableSourceUrl } from './knowledgeTexts';

const base = (id: number, extra: Partial<KnowledgeBase> = {}): KnowledgeBase => ({
  id,
  name: `Base ${id}`,
  ready: true,
  sources_count: 2,
  ...extra,
});
const BASES = [base(1), base(2), base(3)];
const EMAIL = 'ana.souza@demo.quilmo.test';

const httpError = (status: number, code?: string) =>
  new HttpError({
    message: `status ${status}`,
    status,
    body: code ? { success: false, error: { code, message: code } } : null,
    requestSent: true,
    method: 'POST',
    url: '/v1/knowledge/ask',
  });

beforeEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  useSessionStore.setState({ userEmail: EMAIL, accessToken: 'tok', tenantFeatures: null });
  useKnowledgeStore.getState().reset();
  useTranscriptStore.getState().reset();
});
afterEach(() => vi.useRealTimers());

describe('selection', () => {
  it.each([
    ['a saved choice narrows to the offered bases', [3, 9], [base(3), base(5)], [3]],
    ['a choice of every offered base is all', [3, 5], [base(3), base(5)], null],
    ['a choice of none of them is all', [7], [base(3), base(5)], null],
    ['no saved choice is all', null, [base(3), base(5)], null],
  ])('%s', (_name, saved, bases, expected) => {
    expect(reconcileKbSelection(saved, bases)).toEqual(expected);
  });

  it('toggles over three bases, stores the choice and never drops the last base', () => {
    const s = useKnowledgeStore.getState();
    s.setBases(BASES);
    const key = kbSelectionStorageKey(EMAIL);
    s.toggleBase(2);
    expect(useKnowledgeStore.getState().selected).toEqual([1, 3]);
    expect(localStorage.getItem(key)).toBe('[1,3]');
    s.toggleBase(2);
    expect(useKnowledgeStore.getState().selected).toBeNull();
    expect(localStorage.getItem(key)).toBeNull();
    s.toggleBase(1);
    s.toggleBase(2);
    expect(useKnowledgeStore.getState().selected).toEqual([3]);
    s.toggleBase(3);
    expect(useKnowledgeStore.getState().selected).toEqual([3]);
    expect(localStorage.getItem(key)).toBe('[3]');
  });

  it('reads the saved choice once per load and never writes the reconciled one back', () => {
    localStorage.setItem(kbSelectionStorageKey(EMAIL), '[3,9]');
    useKnowledgeStore.getState().setBases([base(3), base(5)]);
    expect(useKnowledgeStore.getState().selected).toEqual([3]);
    expect(localStorage.getItem(kbSelectionStorageKey(EMAIL))).toBe('[3,9]');
    // A base added while a choice is active stays unchosen.
    useKnowledgeStore.getState().setBases([base(3), base(5), base(7)]);
    expect(useKnowledgeStore.getState().selected).toEqual([3]);
  });

  it('keys the choice by e-mail, "anon" without one, and survives bad stored values', () => {
    expect(kbSelectionStorageKey('')).toBe('quilmo.kb.selected.anon');
    useSessionStore.setState({ userEmail: '' });
    useKnowledgeStore.getState().setBases(BASES);
    useKnowledgeStore.getState().toggleBase(1);
    expect(localStorage.getItem('quilmo.kb.selected.anon')).toBe('[2,3]');
    for (const raw of ['{', '{"a":1}', '']) {
      localStorage.setItem(kbSelectionStorageKey(EMAIL), raw);
      expect(readKbSelection(EMAIL)).toBeNull();
    }
    localStorage.setItem(kbSelectionStorageKey(EMAIL), '[1,"2",3]');
    expect(readKbSelection(EMAIL)).toEqual([1, 3]);
  });
});

describe('history', () => {
  const entry = (id: number, role: 'user' | 'assistant', text: string, extra: Partial<ThreadEntry> = {}) =>
    ({ id, role, text, at: '2026-12-15T12:00:00.000Z', ...extra }) as ThreadEntry;

  it('keeps the last six usable entries, cut to 3,000 characters, skipping failed and pending answers', () => {
    const thread = [
      entry(1, 'user', 'q1'),
      entry(2, 'assistant', 'a'.repeat(5000)),
      entry(3, 'user', 'q2'),
      entry(4, 'assistant', '', { error: 'KB_QUOTA' }),
      entry(5, 'user', 'q3'),
      entry(6, 'assistant', 'a3'),
      entry(7, 'user', 'q4'),
      entry(8, 'assistant', 'a4'),
      entry(9, 'assistant', '', { pending: true }),
    ];
    const history = buildAskHistory(thread);
    expect(history.map((h) => h.content.slice(0, 3))).toEqual(['aaa', 'q2', 'q3', 'a3', 'q4', 'a4']);
    expect(history[0].content).toHaveLength(3000);
    expect(history[1]).toEqual({ role: 'user', content: 'q2' });
  });
});

describe('ask', () => {
  beforeEach(() => useKnowledgeStore.getState().setBases(BASES));

  it('sends the cut question with the history and the chosen bases, and fills the answer', async () => {
    const spy = vi.spyOn(apiClient, 'post').mockResolvedValue({
      success: true,
      data: { answer: 'Sim.', found: true, sources: [{ source_id: 1, kind: 'document' }] },
    });
    useKnowledgeStore.getState().toggleBase(2);
    await useKnowledgeStore.getState().ask(`  ${'x'.repeat(1200)}  `);
    const body = spy.mock.calls[0][1] as Record<string, unknown>;
    expect(spy.mock.calls[0][0]).toBe('/v1/knowledge/ask');
    expect((body.question as string).length).toBe(1000);
    expect(body).toMatchObject({ base_ids: [1, 3], history: [], client: 'quilmo' });
    expect('linked_id' in body).toBe(false);
    const [q, a] = useKnowledgeStore.getState().thread;
    expect(a.id).toBe(q.id + 1);
    expect(a).toMatchObject({ role: 'assistant', text: 'Sim.', found: true, pending: false, error: '' });
    expect(useKnowledgeStore.getState().busy).toBe(false);
  });

  it('sends the linked id only while the held transcript has not ended', async () => {
    const spy = vi.spyOn(apiClient, 'post').mockResolvedValue({ success: true, data: { answer: 'ok' } });
    const session = { ...newTranscriptSession('call-42'), ended: false };
    useTranscriptStore.setState({ session });
    await useKnowledgeStore.getState().ask('pergunta');
    useTranscriptStore.setState({ session: { ...session, ended: true } });
    await useKnowledgeStore.getState().ask('outra');
    expect((spy.mock.calls[0][1] as Record<string, unknown>).linked_id).toBe('call-42');
    expect('linked_id' in (spy.mock.calls[1][1] as Record<string, unknown>)).toBe(false);
  });

  it.each([
    [
      'an envelope without success',
      () => Promise.resolve({ success: false, error: { code: 'KB_QUOTA' } }),
      'KB_QUOTA',
    ],
    ['an HTTP error with a code', () => Promise.reject(httpError(429, 'KB_RATE_LIMITED')), 'KB_RATE_LIMITED'],
    ['a 500 without a code', () => Promise.reject(httpError(500)), 'error'],
    ['no answer at all', () => Promise.reject(httpError(0)), 'network'],
  ])('records %s', async (_name, answer, code) => {
    vi.spyOn(apiClient, 'post').mockImplementation(answer as () => Promise<never>);
    await useKnowledgeStore.getState().ask('pergunta');
    expect(useKnowledgeStore.getState().thread[1]).toMatchObject({ error: code, pending: false, text: '' });
  });

  it('gives up after the time limit as "network"', async () => {
    vi.useFakeTimers();
    vi.spyOn(apiClient, 'post').mockReturnValue(new Promise(() => undefined));
    const asked = useKnowledgeStore.getState().ask('pergunta');
    expect(useKnowledgeStore.getState().busy).toBe(true);
    await vi.advanceTimersByTimeAsync(KB_ASK_TIMEOUT_MS);
    await asked;
    expect(useKnowledgeStore.getState().thread[1].error).toBe('network');
    expect(useKnowledgeStore.getState().busy).toBe(false);
  });

  it('does nothing while busy, without bases or for a blank question; a cleared thread only ends the wait', async () => {
    let finish: (v: unknown) => void = () => undefined;
    const spy = vi.spyOn(knowledgeApi, 'ask').mockReturnValue(new Promise((r) => (finish = r)) as never);
    await useKnowledgeStore.getState().ask('   ');
    const first = useKnowledgeStore.getState().ask('primeira');
    await useKnowledgeStore.getState().ask('segunda');
    expect(spy).toHaveBeenCalledTimes(1);
    useKnowledgeStore.getState().clear();
    finish({ success: true, data: { answer: 'tarde' } });
    await first;
    expect(useKnowledgeStore.getState()).toMatchObject({ thread: [], busy: false });
    useKnowledgeStore.getState().setBases([]);
    await useKnowledgeStore.getState().ask('sem base');
    expect(spy).toHaveBeenCalledTimes(1);
  });
});

describe('KnowledgeBasesLoader', () => {
  it('loads every minute without overlap; 403 disables and stops; a new run enables again', async () => {
    vi.useFakeTimers();
    let release: (v: unknown) => void = () => undefined;
    const spy = vi
      .spyOn(knowledgeApi, 'myBases')
      .mockReturnValueOnce(new Promise((r) => (release = r)) as never)
      .mockResolvedValue({ success: true, data: BASES });
    useKnowledgeStore.setState({ thread: [{ id: 99, role: 'user', text: 'velha', at: '' }] });
    const view = render(createElement(KnowledgeBasesLoader));
    expect(useKnowledgeStore.getState().thread).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(KB_BASES_POLL_MS));
    expect(spy).toHaveBeenCalledTimes(1);
    await act(async () => release({ success: true, data: [base(1)] }));
    expect(useKnowledgeStore.getState().bases).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(KB_BASES_POLL_MS));
    expect(spy).toHaveBeenCalledTimes(2);
    expect(useKnowledgeStore.getState().bases).toHaveLength(3);

    spy.mockRejectedValueOnce(httpError(500));
    await act(() => vi.advanceTimersByTimeAsync(KB_BASES_POLL_MS));
    expect(useKnowledgeStore.getState().bases).toHaveLength(3);

    spy.mockRejectedValueOnce(httpError(403, 'KB_FEATURE_OFF'));
    await act(() => vi.advanceTimersByTimeAsync(KB_BASES_POLL_MS));
    expect(useKnowledgeStore.getState()).toMatchObject({ disabled: true, bases: [] });
    await act(() => vi.advanceTimersByTimeAsync(3 * KB_BASES_POLL_MS));
    expect(spy).toHaveBeenCalledTimes(4);

    await act(async () => useSessionStore.setState({ userEmail: 'outra@demo.quilmo.test' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(spy).toHaveBeenCalledTimes(5);
    expect(useKnowledgeStore.getState()).toMatchObject({ disabled: false, loaded: true });
    view.unmount();
    expect(useKnowledgeStore.getState().loaded).toBe(false);
  });

  it('disables at once, with no request, for a tenant without knowledge', () => {
    const spy = vi.spyOn(knowledgeApi, 'myBases');
    useSessionStore.setState({ tenantFeatures: ['wfm'] });
    render(createElement(KnowledgeBasesLoader));
    expect(useKnowledgeStore.getState()).toMatchObject({ disabled: true, loaded: true });
    expect(spy).not.toHaveBeenCalled();
  });
});

describe('source texts', () => {
  const src = (extra: Record<string, unknown>) => ({ source_id: 7, kind: 'document', ...extra });
  it.each([
    [{ page_start: 3, page_end: 3 }, 'p. 3'],
    [{ page_start: 3, page_end: 7 }, 'p. 3–7'],
    [{ page_end: 7 }, ''],
    [{ page_start: 0, page_end: 4 }, ''],
  ])('pages of %o read "%s"', (pages, text) => {
    expect(formatSourcePages(src(pages))).toBe(text);
  });

  it.each([
    [src({ title: 'Manual', base_name: 'Produtos', page_start: 2 }), true, 'Produtos › Manual · p. 2'],
    [src({ title: 'Manual', base_name: 'Produtos', page_start: 2 }), false, 'Manual · p. 2'],
    [
      src({ kind: 'website', url: 'https://a.test/x', base_name: 'Site' }),
      true,
      'Site › https://a.test/x (https://a.test/x)',
    ],
    [src({}), true, 'Fonte 7'],
  ])('copy label %#', (source, withBase, text) => {
    expect(formatSourceLabel(source, withBase)).toBe(text);
  });

  it.each([
    ['https://a.test/x', 'https://a.test/x'],
    ['http://a.test/', 'http://a.test/'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['quilmo://call/1', null],
    ['not a url', null],
  ])('a website source at %s opens %s', (url, opened) => {
    expect(openableSourceUrl({ source_id: 1, kind: 'website', url })).toBe(opened);
    expect(openableSourceUrl({ source_id: 1, kind: 'document', url })).toBeNull();
  });

  it.each([
    [base(1, { name: 'A', ready: false }), 'A: ainda sem conteúdo indexado'],
    [base(1, { name: 'A', sources_count: 1 }), 'A: 1 fonte'],
    [base(1, { name: 'A', sources_count: 4, description: 'Prazos' }), 'A: 4 fontes · Prazos'],
  ])('tooltip %#', (b, text) => {
    expect(kbBaseTooltip(b)).toBe(text);
  });
});

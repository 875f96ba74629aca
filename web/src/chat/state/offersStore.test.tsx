import { act, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatOffer } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { useFlashStore } from '../../core/ui/flash';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { checkShape, CUT_MARK, TEXT_LIMITS } from '../../core/guard/shape';
import { hubEventShape } from '../../realtime/hubEventShapes';
import { noteServerTimestamp, resetServerClock } from '../../session/serverClock';

const api = vi.hoisted(() => ({
  chatConversations: vi.fn(),
  chatQueueOffers: vi.fn(),
  chatQueueWaiting: vi.fn(),
  chatSessionAccept: vi.fn(),
  chatSessionDecline: vi.fn(),
  chatSessionPick: vi.fn(),
}));
const toasts = vi.hoisted(() => ({ showToastWindow: vi.fn(), focusMainWindow: vi.fn(), active: true }));
const log = vi.hoisted(() => ({
  warn: vi.fn(),
  info: vi.fn(),
  error: vi.fn(),
  debug: vi.fn(),
  trace: vi.fn(),
}));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));
vi.mock('../../core/log/appLog', () => ({ appLog: log }));
vi.mock('../../phone/toast/toastWindows', () => ({
  showToastWindow: toasts.showToastWindow,
  focusMainWindow: toasts.focusMainWindow,
  isAppWindowActive: () => toasts.active,
}));

const { useOmniOffersStore } = await import('./offersStore');
const { IncomingOfferPopup, offerBarPercent } = await import('../IncomingOfferPopup');

const NOW = Date.UTC(2026, 11, 15, 12, 0, 0);
const offer = (sessionId: number, extra: Partial<ChatOffer> = {}): ChatOffer => ({
  session_id: sessionId,
  conversation_id: sessionId * 10,
  customer_name: `Cliente ${sessionId}`,
  queue_name: 'Suporte',
  offer_expires_at: new Date(NOW + 20_000).toISOString(),
  offer_timeout_seconds: 30,
  ...extra,
});
const store = () => useOmniOffersStore.getState();
const httpError = (message: string) =>
  Object.assign(new Error('HTTP 409'), { body: { success: false, error: { code: 'X', message } } });

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  resetServerClock();
  for (const fn of Object.values(api)) fn.mockReset();
  api.chatConversations.mockResolvedValue({ data: [] });
  api.chatQueueWaiting.mockResolvedValue({ success: true, data: [] });
  toasts.showToastWindow.mockReset().mockResolvedValue(undefined);
  toasts.focusMainWindow.mockReset();
  toasts.active = true;
  log.warn.mockReset();
  useFlashStore.setState({ items: [] });
  store().reset();
});
afterEach(() => vi.useRealTimers());

describe('offers store', () => {
  it('the same session offered twice keeps one card, the newer one, last', () => {
    store().applyEvent('omni.conversation.offered', { ...offer(1) });
    store().applyEvent('omni.conversation.offered', { ...offer(2) });
    store().applyEvent('omni.conversation.offered', { ...offer(1), preview: 'de novo' });
    expect(store().offers.map((o) => [o.session_id, o.preview])).toEqual([
      [2, undefined],
      [1, 'de novo'],
    ]);
    expect(toasts.showToastWindow).toHaveBeenLastCalledWith({
      title: 'Cliente 1 — Suporte',
      body: 'de novo',
      type: 'chat',
    });
    expect(toasts.focusMainWindow).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['assigned to whoever', 'omni.conversation.assigned', { session_id: '1' }],
    ['cancelled', 'omni.conversation.offer_cancelled', { session_id: 1 }],
  ])('an offer %s leaves', (_n, name, data) => {
    store().applyEvent('omni.conversation.offered', { ...offer(1) });
    store().applyEvent(name, data);
    expect(store().offers).toEqual([]);
  });

  it.each([
    ['the answer names the conversation', { success: true, data: { conversation_id: 99 } }, 99],
    ['the answer names none: the offer’s', { success: true, data: {} }, 10],
  ])('accept: %s', async (_n, answer, opened) => {
    useOmniOffersStore.setState({ offers: [offer(1)] });
    api.chatSessionAccept.mockResolvedValue(answer);
    expect(await store().accept(1)).toBe(opened);
    expect(store().offers).toEqual([]);
    expect(store().busy).toEqual([]);
  });

  it('a refused accept drops the card, and with the window in front flashes the text the toast would carry', async () => {
    useOmniOffersStore.setState({ offers: [offer(1)] });
    api.chatSessionAccept.mockRejectedValue(httpError('Outro agente atendeu'));
    expect(await store().accept(1)).toBeNull();
    expect(store().offers).toEqual([]);
    expect(toasts.showToastWindow).toHaveBeenCalledWith({
      title: 'Oferta',
      body: 'Outro agente atendeu',
      type: 'chat',
    });
    expect(useFlashStore.getState().items.map((i) => i.text)).toEqual(['Outro agente atendeu']);
    expect(log.warn).toHaveBeenCalledWith('omni_accept_failed', expect.objectContaining({ session_id: 1 }));
  });

  it('a failed pick with the window behind shows only the toast, and reloads the waiting list', async () => {
    toasts.active = false;
    api.chatSessionPick.mockRejectedValue(new Error('offline'));
    expect(await store().pick(5)).toBeNull();
    expect(toasts.showToastWindow).toHaveBeenCalledWith({
      title: 'Fila',
      body: 'Não foi possível atender: o atendimento já saiu da fila',
      type: 'chat',
    });
    expect(useFlashStore.getState().items).toEqual([]);
    expect(api.chatQueueWaiting).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['answered', { success: true }, true, false],
    ['refused with success false', { success: false, error: { message: 'não' } }, false, true],
  ])('decline %s', async (_n, answer, result, logged) => {
    useOmniOffersStore.setState({ offers: [offer(1)] });
    api.chatSessionDecline.mockResolvedValue(answer);
    expect(await store().decline(1)).toBe(result);
    expect(api.chatSessionDecline).toHaveBeenCalledWith(1, '');
    expect(store().offers).toEqual([]);
    expect(log.warn.mock.calls.some(([name]) => name === 'omni_decline_failed')).toBe(logged);
  });

  it('offers and the waiting list from REST are cut and dropped as the hub cuts and drops them', async () => {
    const long = 'x'.repeat(1_000_000);
    const cutName = `${'x'.repeat(TEXT_LIMITS.name)}${CUT_MARK}`;
    const sent = { ...offer(7), customer_name: long, ring_all: 'sim', preview: long };
    api.chatQueueOffers.mockResolvedValue({
      success: true,
      data: [sent, { ...offer(8), session_id: { id: 8 } }],
    });
    api.chatQueueWaiting.mockResolvedValue({
      success: true,
      data: [
        { session_id: 9, conversation_id: 90, customer_name: long, queue_name: 'Suporte', position: '1' },
      ],
    });
    await store().loadOffers();
    await store().loadWaiting();
    const expected = {
      ...offer(7),
      customer_name: cutName,
      preview: `${'x'.repeat(TEXT_LIMITS.preview)}${CUT_MARK}`,
    };
    expect(store().offers).toEqual([expected]);
    expect(store().waiting).toEqual([
      { session_id: 9, conversation_id: 90, customer_name: cutName, queue_name: 'Suporte' },
    ]);
    // The hub's frame of the same offer gives the same record.
    const hub = checkShape(hubEventShape('omni.conversation.offered')!, sent);
    expect(hub.ok && hub.value).toEqual(expected);
  });

  // The hub's clock against this machine's: in step, this machine 7 minutes ahead, 7 minutes behind.
  describe.each([
    ['in step', 0],
    ['7 min ahead', 7 * 60_000],
    ['7 min behind', -7 * 60_000],
  ])('with the local clock %s of the server', (_what, skew) => {
    const serverAt = (ms: number) => new Date(ms - skew).toISOString();
    beforeEach(() => noteServerTimestamp(serverAt(NOW)));

    it('an offer past its deadline by the server clock neither shows nor opens a toast; a live one does', async () => {
      store().applyEvent('omni.conversation.offered', {
        ...offer(1, { offer_expires_at: serverAt(NOW - 4 * 60_000) }),
      });
      expect(store().offers).toEqual([]);
      expect(toasts.showToastWindow).not.toHaveBeenCalled();
      expect(toasts.focusMainWindow).not.toHaveBeenCalled();

      store().applyEvent('omni.conversation.offered', {
        ...offer(2, { offer_expires_at: serverAt(NOW + 120_000) }),
      });
      expect(store().offers.map((o) => o.session_id)).toEqual([2]);
      expect(toasts.showToastWindow).toHaveBeenCalledTimes(1);

      api.chatQueueOffers.mockResolvedValue({
        success: true,
        data: [
          offer(3, { offer_expires_at: serverAt(NOW - 1_000) }),
          offer(4, { offer_expires_at: serverAt(NOW + 60_000) }),
        ],
      });
      await store().loadOffers();
      expect(store().offers.map((o) => o.session_id)).toEqual([4]);
    });
  });

  it('a failed load keeps the list; sign-out empties it', async () => {
    useOmniOffersStore.setState({ offers: [offer(1)] });
    api.chatQueueOffers.mockRejectedValue(new Error('x'));
    await store().loadOffers();
    expect(store().offers).toHaveLength(1);
    useSessionStore.setState({ accessToken: 'tok' });
    useSessionStore.getState().logout('test');
    expect(store().offers).toEqual([]);
  });
});

describe('the offer pop-up', () => {
  const plays: string[] = [];
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW });
    plays.length = 0;
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
      plays.push(String(this.currentTime));
      return Promise.resolve();
    });
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
    usePhoneStore.setState({ callState: 'idle' });
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    [{ offer_expires_at: new Date(NOW + 12_000).toISOString(), offer_timeout_seconds: 30 }, 40],
    [{ offer_expires_at: new Date(NOW + 12_000).toISOString(), offer_timeout_seconds: 0 }, 40],
    [{ offer_expires_at: new Date(NOW + 45_000).toISOString(), offer_timeout_seconds: 30 }, 100],
    [{ offer_expires_at: null, offer_timeout_seconds: 30 }, 0],
  ])('bar of %o is %s percent', (fields, percent) => {
    expect(offerBarPercent(fields, NOW)).toBeCloseTo(percent);
  });

  it('counts down, drops the offer past its deadline and the one without any within a second', () => {
    useOmniOffersStore.setState({
      offers: [
        offer(1, { offer_expires_at: new Date(NOW + 2_000).toISOString() }),
        offer(2, { offer_expires_at: undefined }),
      ],
    });
    render(
      <MemoryRouter>
        <IncomingOfferPopup />
      </MemoryRouter>,
    );
    expect(screen.getAllByTitle('Tempo para aceitar')[0]).toHaveTextContent('00:00:02');
    act(() => void vi.advanceTimersByTime(1000));
    expect(store().offers.map((o) => o.session_id)).toEqual([1]);
    expect(screen.getByTitle('Tempo para aceitar')).toHaveTextContent('00:00:01');
    act(() => void vi.advanceTimersByTime(2000));
    expect(store().offers).toEqual([]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it.each([
    ['7 min ahead of', 7 * 60_000],
    ['7 min behind', -7 * 60_000],
  ])('with the local clock %s the server, counts down the time the server gives', (_what, skew) => {
    noteServerTimestamp(new Date(NOW - skew).toISOString());
    useOmniOffersStore.setState({
      offers: [
        offer(1, {
          offer_expires_at: new Date(NOW - skew + 120_000).toISOString(),
          offer_timeout_seconds: 120,
        }),
      ],
    });
    render(
      <MemoryRouter>
        <IncomingOfferPopup />
      </MemoryRouter>,
    );
    expect(screen.getByTitle('Tempo para aceitar')).toHaveTextContent('00:02:00');
    expect(screen.getByTestId('offer-bar').style.width).toBe('100%');
    act(() => void vi.advanceTimersByTime(5_000));
    expect(store().offers).toHaveLength(1);
    expect(screen.getByTitle('Tempo para aceitar')).toHaveTextContent('00:01:55');
  });

  it('rings only while the phone is idle, from the start again when the call ends', () => {
    usePhoneStore.setState({ callState: 'connected' });
    useOmniOffersStore.setState({
      offers: [offer(1, { offer_expires_at: new Date(NOW + 60_000).toISOString() })],
    });
    render(
      <MemoryRouter>
        <IncomingOfferPopup />
      </MemoryRouter>,
    );
    expect(plays).toEqual([]);
    act(() => usePhoneStore.setState({ callState: 'idle' }));
    expect(plays).toEqual(['0']);
    act(() => usePhoneStore.setState({ callState: 'ringing' }));
    act(() => usePhoneStore.setState({ callState: 'idle' }));
    expect(plays).toEqual(['0', '0']);
  });
});

// Queue offers pushed to this agent, the waiting list of the agent's queues, and accept, decline and pick.
import { create } from 'zustand';
import { portalApi } from '../../auth/portalApi';
import { appLog } from '../../core/log/appLog';
import { showFlash } from '../../core/ui/flash';
import { setBuiltinHubHandlers } from '../../realtime/builtinHandlers';
import type { ChatOffer, QueueWaitingEntry } from '../../session/records/chat';
import { readChatOffers, readQueueWaiting } from '../../session/records/chatShapes';
import { useSessionStore } from '../../session/sessionStore';
import { focusMainWindow, isAppWindowActive, showToastWindow } from '../../phone/toast/toastWindows';
import { parseTime, secondsUntil } from '../model/time';
import { reloadConversationList } from './chatEvents';
import { refusalText } from '../../core/format/serverText';

export const OFFER_CHANNELS = ['whatsapp', 'webchat', 'sms', 'internal'] as const;
export type OfferChannel = (typeof OFFER_CHANNELS)[number];

/**
 * An offer whose deadline has passed by the server's clock: one that waited in a stopped or sleeping
 * machine's socket, or a list loaded late. It is nobody's to accept, so it neither rings nor shows.
 */
export function offerLapsed(offer: Pick<ChatOffer, 'offer_expires_at'>): boolean {
  return parseTime(offer.offer_expires_at) !== null && secondsUntil(offer.offer_expires_at) === 0;
}

export function offerChannel(offer: Pick<ChatOffer, 'channel_type'>): OfferChannel {
  const c = offer.channel_type;
  return (OFFER_CHANNELS as readonly string[]).includes(c ?? '') ? (c as OfferChannel) : 'internal';
}

interface OffersState {
  offers: ChatOffer[];
  waiting: QueueWaitingEntry[];
  busy: number[];
  loadOffers(): Promise<void>;
  loadWaiting(): Promise<void>;
  accept(sessionId: number): Promise<number | null>;
  decline(sessionId: number, reason?: string): Promise<boolean>;
  pick(sessionId: number): Promise<number | null>;
  applyEvent(name: string, data: Record<string, unknown>): void;
  /** Drops an offer (the pop-up's clock, an event). */
  removeOffer(sessionId: number): void;
  reset(): void;
}

function sessionIdOf(data: Record<string, unknown>): number {
  const raw = data.session_id;
  const n = typeof raw === 'number' ? raw : typeof raw === 'string' && raw.trim() !== '' ? Number(raw) : NaN;
  return Number.isFinite(n) ? n : 0;
}

function conversationIdOf(data: unknown): number | null {
  const id = (data as { conversation_id?: unknown } | null | undefined)?.conversation_id;
  return typeof id === 'number' ? id : null;
}

/**
 * A queue failure: a toast window when the user is elsewhere, and the same text flashed in the window
 * itself, since the toast never opens while the window is active.
 */
function reportFailure(title: string, body: string): void {
  void showToastWindow({ title, body, type: 'chat' });
  if (isAppWindowActive()) showFlash(body, 'error');
}

function serverMessage(error: unknown, where: string): string | undefined {
  return refusalText(error, where) || undefined;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

const ignore = () => undefined;

function reloadConversations(): void {
  reloadConversationList().catch(ignore);
}

export const useOmniOffersStore = create<OffersState>()((set, get) => {
  const addBusy = (id: number) => set({ busy: [...get().busy.filter((b) => b !== id), id] });
  const dropBusy = (id: number) => set({ busy: get().busy.filter((b) => b !== id) });
  const dropOffer = (id: number) => {
    if (get().offers.some((o) => o.session_id === id))
      set({ offers: get().offers.filter((o) => o.session_id !== id) });
  };

  return {
    offers: [],
    waiting: [],
    busy: [],

    loadOffers: async () => {
      try {
        const answer = await portalApi.chatQueueOffers();
        const offers = answer?.success === true ? readChatOffers(answer.data) : null;
        if (offers) set({ offers: offers.filter((o) => !offerLapsed(o)) });
      } catch {
        // The list stays as it was.
      }
    },

    loadWaiting: async () => {
      try {
        const answer = await portalApi.chatQueueWaiting();
        const waiting = answer?.success === true ? readQueueWaiting(answer.data) : null;
        if (waiting) set({ waiting });
      } catch {
        // The list stays as it was.
      }
    },

    accept: async (sessionId) => {
      const offer = get().offers.find((o) => o.session_id === sessionId);
      addBusy(sessionId);
      try {
        const answer = await portalApi.chatSessionAccept(sessionId);
        if (answer?.success === true) {
          reloadConversations();
          return conversationIdOf(answer.data) ?? offer?.conversation_id ?? null;
        }
        reportFailure('Oferta', refusalText(answer, 'chat_offer') || 'Essa oferta não vale mais');
        return null;
      } catch (error) {
        reportFailure(
          'Oferta',
          serverMessage(error, 'chat_offer') ??
            'Essa oferta não vale mais: outro agente atendeu ou o tempo acabou',
        );
        appLog.warn('omni_accept_failed', { session_id: sessionId, message: errorText(error) });
        return null;
      } finally {
        dropOffer(sessionId);
        dropBusy(sessionId);
      }
    },

    decline: async (sessionId, reason) => {
      addBusy(sessionId);
      try {
        const answer = await portalApi.chatSessionDecline(sessionId, reason ?? '');
        if (answer?.success === false) {
          appLog.warn('omni_decline_failed', { session_id: sessionId, message: answer.error?.message ?? '' });
          return false;
        }
        return true;
      } catch (error) {
        appLog.warn('omni_decline_failed', { session_id: sessionId, message: errorText(error) });
        return false;
      } finally {
        dropOffer(sessionId);
        dropBusy(sessionId);
      }
    },

    pick: async (sessionId) => {
      const entry = get().waiting.find((w) => w.session_id === sessionId);
      addBusy(sessionId);
      try {
        const answer = await portalApi.chatSessionPick(sessionId);
        if (answer?.success === true) {
          reloadConversations();
          void get().loadWaiting();
          return conversationIdOf(answer.data) ?? entry?.conversation_id ?? null;
        }
        reportFailure('Fila', refusalText(answer, 'chat_pick') || 'Esse atendimento já saiu da fila');
        return null;
      } catch (error) {
        reportFailure(
          'Fila',
          serverMessage(error, 'chat_pick') ?? 'Não foi possível atender: o atendimento já saiu da fila',
        );
        void get().loadWaiting();
        return null;
      } finally {
        dropBusy(sessionId);
      }
    },

    applyEvent: (name, data) => {
      const sessionId = sessionIdOf(data);
      switch (name) {
        case 'omni.conversation.offered': {
          if (!sessionId) return;
          const offer = { ...(data as unknown as ChatOffer), session_id: sessionId };
          if (offerLapsed(offer)) {
            appLog.info('omni_offer_lapsed', { session_id: sessionId, expires_at: offer.offer_expires_at });
            dropOffer(sessionId);
            return;
          }
          set({ offers: [...get().offers.filter((o) => o.session_id !== sessionId), offer] });
          void showToastWindow({
            title: `${offer.customer_name || 'Cliente'} — ${offer.queue_name || 'Fila'}`,
            body: offer.preview || 'Nova conversa na fila',
            type: 'chat',
          });
          focusMainWindow();
          appLog.info('omni_offer', {
            session_id: sessionId,
            queue: offer.queue_name ?? '',
            ring_all: Boolean(offer.ring_all),
          });
          break;
        }
        case 'omni.conversation.offer_cancelled':
          dropOffer(sessionId);
          break;
        case 'omni.conversation.assigned':
          dropOffer(sessionId);
          void get().loadWaiting();
          break;
        case 'omni.conversation.transferred':
        case 'omni.conversation.closed':
          reloadConversations();
          void get().loadWaiting();
          break;
        default:
          break;
      }
    },

    removeOffer: dropOffer,

    reset: () => set({ offers: [], waiting: [], busy: [] }),
  };
});

setBuiltinHubHandlers({
  omniConversationEvent: (name, data) => useOmniOffersStore.getState().applyEvent(name, data),
  loadOffers: () => void useOmniOffersStore.getState().loadOffers(),
});

// The next user of this window must neither see nor hear the previous user's offers.
useSessionStore.subscribe((state, previous) => {
  if (previous.accessToken && !state.accessToken) useOmniOffersStore.getState().reset();
});

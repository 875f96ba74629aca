import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { Check, LoaderCircle, MessagesSquare, X } from 'lucide-react';
import { Button } from '../core/ui/Button';
import { formatDuration } from '../core/format/duration';
import { usePhoneStore } from '../phone/engine/phoneStore';
import { RINGTONE_URL } from '../phone/engine/audio';
import type { ChatOffer } from '../session/records/chat';
import { ChannelBadge } from './model/ChannelBadge';
import { serverNowMs } from '../session/serverClock';
import { secondsUntil } from './model/time';
import { offerChannel, useOmniOffersStore } from './state/offersStore';
import './state/chatEvents';

export const DEFAULT_OFFER_SECONDS = 30;

/** How much of the offer's time is left, as a width between 0 and 100 %. */
export function offerBarPercent(
  offer: Pick<ChatOffer, 'offer_expires_at' | 'offer_timeout_seconds'>,
  now: number,
) {
  const length = Math.max(1, offer.offer_timeout_seconds || DEFAULT_OFFER_SECONDS);
  const left = secondsUntil(offer.offer_expires_at, now);
  return Math.min(100, Math.max(0, (left / length) * 100));
}

/** Drops, at the server time `now`, every offer whose deadline has passed or cannot be read. */
export function dropExpiredOffers(now: number): void {
  const store = useOmniOffersStore.getState();
  for (const offer of store.offers)
    if (secondsUntil(offer.offer_expires_at, now) === 0) store.removeOffer(offer.session_id);
}

function useOfferRing(ringing: boolean) {
  const audio = useRef<HTMLAudioElement | null>(null);
  useEffect(() => {
    if (!ringing) {
      audio.current?.pause();
      return undefined;
    }
    if (!audio.current) {
      audio.current = new Audio(RINGTONE_URL);
      audio.current.loop = true;
      audio.current.volume = 0.4;
    }
    const element = audio.current;
    element.currentTime = 0;
    element.play()?.catch(() => undefined);
    return () => element.pause();
  }, [ringing]);
}

function OfferCard({ offer, now }: { offer: ChatOffer; now: number }) {
  const busy = useOmniOffersStore((s) => s.busy.includes(offer.session_id));
  const navigate = useNavigate();
  const accept = async () => {
    const conversationId = await useOmniOffersStore.getState().accept(offer.session_id);
    if (conversationId != null) void navigate(`/social?open=${conversationId}`);
  };
  const decline = () => void useOmniOffersStore.getState().decline(offer.session_id);
  return (
    <div
      role="alertdialog"
      aria-label={`Oferta de ${offer.customer_name || 'Cliente'}`}
      className="animate-qlm-slide-in rounded-xl border border-line bg-surface p-3 shadow-pop"
    >
      <div className="flex items-start gap-3">
        <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-warn-soft text-warn">
          <MessagesSquare size={18} aria-hidden="true" />
        </div>
        <div className="min-w-0 flex-1">
          {/* The whole name, on two lines where it must: the agent accepts or declines on it. Its channel
              goes on the queue's line so the name has the width. */}
          <div
            className="line-clamp-3 break-words text-[13.5px] font-semibold leading-snug text-fg"
            title={offer.customer_name || 'Cliente'}
            data-offer-name
          >
            {offer.customer_name || 'Cliente'}
          </div>
          <div className="text-[11.5px] text-fg-3">
            <ChannelBadge channel={offerChannel(offer)} className="mr-1.5 align-middle" />
            Fila {offer.queue_name || '—'}
            {offer.ring_all && ' · oferta para todos: o primeiro que aceitar atende'}
          </div>
          {offer.preview && <div className="mt-1 line-clamp-2 text-[12.5px] text-fg-2">{offer.preview}</div>}
        </div>
        <span
          className="shrink-0 text-[12px] font-semibold tabular-nums text-warn"
          title="Tempo para aceitar"
        >
          {formatDuration(secondsUntil(offer.offer_expires_at, now))}
        </span>
      </div>
      <div className="mt-2 h-1 overflow-hidden rounded-full bg-surface-2">
        <div
          data-testid="offer-bar"
          className="h-full bg-warn transition-[width] duration-1000 ease-linear"
          style={{ width: `${offerBarPercent(offer, now)}%` }}
        />
      </div>
      <div className="mt-3 flex justify-end gap-2">
        <Button
          size="sm"
          variant="secondary"
          disabled={busy}
          onClick={decline}
          icon={<X size={14} aria-hidden="true" />}
        >
          Recusar
        </Button>
        <Button
          size="sm"
          variant="primary"
          disabled={busy}
          onClick={() => void accept()}
          icon={
            busy ? (
              <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />
            ) : (
              <Check size={14} aria-hidden="true" />
            )
          }
        >
          Aceitar
        </Button>
      </div>
    </div>
  );
}

/** The open queue offers as timed cards at the top right; rings while the phone is idle. */
export function IncomingOfferPopup() {
  const offers = useOmniOffersStore((s) => s.offers);
  const idle = usePhoneStore((s) => s.callState === 'idle');
  const [now, setNow] = useState(() => serverNowMs());
  useEffect(() => {
    if (offers.length === 0) return undefined;
    // The pop-up stays mounted between offers: its idea of now starts over with each new list.
    setNow(serverNowMs());
    const timer = setInterval(() => {
      const at = serverNowMs();
      setNow(at);
      dropExpiredOffers(at);
    }, 1000);
    return () => clearInterval(timer);
  }, [offers]);
  useOfferRing(offers.length > 0 && idle);
  if (offers.length === 0) return null;
  // Below the window's header and a page's own header row (the conversation header's "Mais opções" lies
  // there), under the menus opened from them: an offer never takes a control away from the agent.
  return (
    <div className="fixed left-2 right-2 top-28 z-50 flex flex-col gap-2 md:left-auto md:right-4 md:top-[120px] md:w-[360px] md:max-w-[calc(100vw-32px)]">
      {offers.map((offer) => (
        <OfferCard key={offer.session_id} offer={offer} now={now} />
      ))}
    </div>
  );
}

/**
 * The page inside a toast window: everything it shows comes from its URL, and what the user does travels
 * back to the main window only over the event bus.
 */
import { useEffect, useState, type MouseEvent } from 'react';
import { useSearchParams } from 'react-router';
import { CalendarClock, MessageSquare, Phone, PhoneOff, ThumbsDown, Voicemail, X } from 'lucide-react';
import type { LucideIcon } from 'lucide-react';
import { emit, getCurrentWindow, listen } from '../../core/host/index';
import { parseToastQuery } from './toastQuery';
import {
  bringMainWindowForward,
  TOAST_ANSWER_EVENT,
  TOAST_READY_EVENT,
  TOAST_REJECT_EVENT,
  TOAST_UPDATE_EVENT,
  type ToastUpdate,
} from './toastBus';

/** A toast that is not persistent closes itself after this long. */
export const TOAST_AUTO_CLOSE_MS = 8000;

const BLUE = '#3b82f6';
const AMBER = '#f59e0b';
const LOOKS: Record<string, { icon: LucideIcon; accent: string }> = {
  call: { icon: Phone, accent: '#22c55e' },
  chat: { icon: MessageSquare, accent: BLUE },
  voicemail: { icon: Voicemail, accent: AMBER },
  wfm: { icon: CalendarClock, accent: AMBER },
  survey: { icon: ThumbsDown, accent: AMBER },
};
const FALLBACK_LOOK = LOOKS.chat;

const destroyOwnWindow = () =>
  getCurrentWindow()
    .destroy()
    .catch(() => undefined);

export function ToastWindowPage() {
  const [params] = useSearchParams();
  // The URL's content first; newer news on the same subject replaces it later (see below).
  const [toast, setToast] = useState(() => parseToastQuery(params));
  const dark = toast.theme === 'dark';
  const look = Object.prototype.hasOwnProperty.call(LOOKS, toast.type) ? LOOKS[toast.type] : FALLBACK_LOOK;
  const Icon = look.icon;

  useEffect(() => {
    const own = getCurrentWindow().label;
    const stop = listen<Partial<ToastUpdate> | null>(TOAST_UPDATE_EVENT, (e) => {
      const url = e.payload?.url;
      if (e.payload?.label !== own || typeof url !== 'string') return;
      setToast(parseToastQuery(new URLSearchParams(url.slice(url.indexOf('?') + 1))));
    });
    // Only now can an update reach this page: the raising window re-sends one it made before.
    emit(TOAST_READY_EVENT, { label: own }).catch(() => undefined);
    return stop;
  }, []);

  // Every content restarts the timer, so the newest news gets its full time.
  useEffect(() => {
    if (toast.persistent) return;
    const timer = setTimeout(() => void destroyOwnWindow(), TOAST_AUTO_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const openMain = async () => {
    try {
      await bringMainWindowForward();
    } finally {
      await destroyOwnWindow();
    }
  };

  const answer = async (e: MouseEvent) => {
    e.stopPropagation();
    try {
      await emit(TOAST_ANSWER_EVENT);
    } catch {
      // The main window never heard it: the toast stays so that the user can try again.
      return;
    }
    await bringMainWindowForward();
    await destroyOwnWindow();
  };

  const reject = async (e: MouseEvent) => {
    e.stopPropagation();
    try {
      await emit(TOAST_REJECT_EVENT);
    } catch {
      return;
    }
    await destroyOwnWindow();
  };

  const close = (e: MouseEvent) => {
    e.stopPropagation();
    void destroyOwnWindow();
  };

  return (
    // A click anywhere on the toast brings the app forward, as its buttons do for a call; a toast window
    // never takes the keyboard's focus.
    <div
      role="presentation"
      data-testid="toast-window"
      data-theme={toast.theme}
      className="flex h-screen w-screen cursor-pointer select-none items-center gap-3 overflow-hidden px-3"
      style={
        dark
          ? { backgroundColor: '#0e1c36', backgroundImage: 'linear-gradient(135deg, #0e1c36, #152238)' }
          : {
              backgroundColor: '#ffffff',
              backgroundImage: 'linear-gradient(135deg, #ffffff, #f8fafc)',
              borderBottom: '1px solid #e2e8f0',
            }
      }
      onClick={() => void openMain()}
    >
      <div
        data-testid="toast-icon"
        className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg"
        style={{ backgroundColor: look.accent + (dark ? '20' : '15') }}
      >
        <Icon size={16} color={look.accent} />
      </div>
      <div className="flex min-w-0 flex-1 flex-col">
        <div className={`truncate text-[13px] font-semibold ${dark ? 'text-white' : 'text-slate-900'}`}>
          {toast.title}
        </div>
        <div className={`truncate text-[12px] ${dark ? 'text-slate-300' : 'text-slate-600'}`}>
          {toast.body}
        </div>
        {toast.queue && (
          <div className={`truncate text-[11px] ${dark ? 'text-slate-400' : 'text-slate-500'}`}>
            Fila: {toast.queue}
          </div>
        )}
      </div>
      {toast.type === 'call' ? (
        <div className="flex shrink-0 items-center gap-2">
          <button
            type="button"
            title="Recusar"
            className="flex h-8 w-8 items-center justify-center rounded-full bg-red-500 text-white hover:bg-red-600"
            onClick={(e) => void reject(e)}
          >
            <PhoneOff size={16} />
          </button>
          <button
            type="button"
            title="Atender"
            className="flex h-8 w-8 items-center justify-center rounded-full bg-green-500 text-white hover:bg-green-600"
            onClick={(e) => void answer(e)}
          >
            <Phone size={16} />
          </button>
        </div>
      ) : (
        <button
          type="button"
          data-testid="toast-close"
          className={`flex h-6 w-6 shrink-0 items-center justify-center rounded ${
            dark ? 'text-slate-400 hover:text-white' : 'text-slate-500 hover:text-slate-900'
          }`}
          onClick={close}
        >
          <X size={14} />
        </button>
      )}
    </div>
  );
}

/**
 * The dial pad: a number or a contact's name or extension, suggestions from the directory, the last number
 * recalled by an empty Enter, pad keys that only edit, and a pending dial from a link that fills the input
 * without calling.
 */
import { useEffect, useRef, useState } from 'react';
import { Phone, Search, X } from 'lucide-react';
import { Avatar } from '../core/ui/Avatar';
import { Button } from '../core/ui/Button';
import { IconButton } from '../core/ui/IconButton';
import { normalizePresence, PRESENCE_LABELS } from '../core/ui/presence';
import { useSessionStore } from '../session/sessionStore';
import { useCallFailureStore } from './engine/callFailure';
import { ActiveCallsList } from './history/ActiveCallsList';
import type { SipControls } from './engine/sipControls';
import {
  callButtonTitle,
  DIAL_KEY_LETTERS,
  DIAL_KEYS,
  dialSuggestions,
  primaryAction,
  readLastDialed,
  writeLastDialed,
} from './history/dialerModel';

export const PENDING_DIAL_MAX_AGE_MS = 60_000;

export interface DialerProps {
  sip: SipControls;
  onCall: (number: string) => void;
}

export function Dialer({ sip, onCall }: DialerProps) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [lastNumber, setLastNumber] = useState(readLastDialed);
  const inputRef = useRef<HTMLInputElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const contacts = useSessionStore((s) => s.contacts);
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const pendingDial = useSessionStore((s) => s.pendingDial);
  const failure = useCallFailureStore((s) => s.text);
  const connected = sip.isConnected;
  const suggestions = dialSuggestions(contacts, text);
  const action = primaryAction(text, suggestions, lastNumber);

  useEffect(() => {
    if (!pendingDial) return;
    useSessionStore.getState().setPendingDial(null);
    if (Date.now() - pendingDial.at > PENDING_DIAL_MAX_AGE_MS) return;
    setText(pendingDial.number);
    setOpen(false);
    inputRef.current?.focus();
  }, [pendingDial]);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && boxRef.current?.contains(event.target)) return;
      setOpen(false);
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, [open]);

  const dial = (value: string) => {
    const number = value.trim();
    if (!number || !connected) return;
    writeLastDialed(number);
    setLastNumber(number);
    useCallFailureStore.getState().clear();
    onCall(number);
    setText('');
    setOpen(false);
  };

  const runPrimary = () => {
    if (action.kind === 'recall') {
      setText(action.number);
      setOpen(false);
      inputRef.current?.focus();
    } else if (action.kind === 'dial') {
      dial(action.number);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <div ref={boxRef} className="relative">
        <div className="flex items-center gap-1 rounded-lg border border-line bg-surface px-2">
          <input
            ref={inputRef}
            type="text"
            aria-label="Número"
            placeholder="Nome, ramal ou número"
            value={text}
            disabled={!connected}
            onChange={(event) => {
              setText(event.target.value);
              setOpen(true);
            }}
            onFocus={() => setOpen(true)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                runPrimary();
              } else if (event.key === 'Escape') {
                setOpen(false);
                inputRef.current?.blur();
              }
            }}
            className="h-11 min-w-0 flex-1 bg-transparent text-[16px] font-medium text-fg outline-none placeholder:text-[14px] placeholder:font-normal placeholder:text-fg-3 disabled:cursor-not-allowed"
          />
          {text ? (
            <IconButton
              aria-label="Limpar"
              title="Limpar"
              onClick={() => {
                setText('');
                inputRef.current?.focus();
              }}
            >
              <X size={16} aria-hidden="true" />
            </IconButton>
          ) : (
            <Search size={16} className="mr-2 text-fg-3" aria-hidden="true" />
          )}
        </div>
        {open && suggestions.length > 0 ? (
          <ul
            role="listbox"
            aria-label="Sugestões"
            className="absolute left-0 right-0 top-[calc(100%+4px)] z-30 rounded-lg border border-line bg-surface py-1 shadow-pop"
          >
            {suggestions.map((c) => {
              const presence = normalizePresence(presenceMap[String(c.extension_number)]);
              return (
                <li key={String(c.id)}>
                  <button
                    type="button"
                    role="option"
                    aria-selected={false}
                    onClick={() => dial(String(c.extension_number))}
                    className="flex w-full items-center gap-2 px-3 py-1.5 text-left hover:bg-hover"
                  >
                    <Avatar name={c.display_name} size={30} presence={presence} />
                    <span className="min-w-0">
                      <span className="block truncate text-[13px] text-fg">{c.display_name}</span>
                      <span className="block truncate text-[11.5px] text-fg-3">
                        Ramal {c.extension_number} · {PRESENCE_LABELS[presence]}
                      </span>
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        ) : null}
      </div>
      {failure ? (
        <p
          role="alert"
          className="rounded-md bg-danger-soft px-2 py-1.5 text-[12.5px] text-danger"
          data-call-failure
        >
          {failure}
        </p>
      ) : null}
      <div className="grid grid-cols-3 gap-2">
        {DIAL_KEYS.map((key) => (
          <button
            key={key}
            type="button"
            disabled={!connected}
            onClick={() => {
              setText((t) => t + key);
              setOpen(false);
            }}
            className="flex h-12 flex-col items-center justify-center rounded-full bg-surface-2 text-fg hover:bg-hover disabled:cursor-not-allowed disabled:opacity-45"
          >
            <span className="text-[18px] font-medium leading-none">{key}</span>
            <span className="text-[9.5px] tracking-wider text-fg-3">{DIAL_KEY_LETTERS[key] ?? ''}</span>
          </button>
        ))}
      </div>
      <Button
        variant="success"
        size="lg"
        icon={<Phone size={18} />}
        title={callButtonTitle(connected, text, lastNumber)}
        disabled={!connected || action.kind === 'none'}
        onClick={runPrimary}
      >
        Ligar
      </Button>
    </div>
  );
}

export interface DialerPanelProps {
  sip: SipControls;
  onCall: (number: string) => void;
}

export function DialerPanel({ sip, onCall }: DialerPanelProps) {
  return (
    <aside
      aria-label="Teclado"
      data-dialer-panel
      className="flex min-h-0 w-[272px] shrink-0 flex-col gap-4 overflow-y-auto border-r [&>*]:shrink-0 border-line bg-surface p-4 min-[1280px]:w-[300px] max-[767.98px]:w-full max-[767.98px]:border-r-0"
    >
      <h2 className="text-[14px] font-semibold text-fg max-[767.98px]:hidden">Nova chamada</h2>
      <Dialer sip={sip} onCall={onCall} />
      <ActiveCallsList />
    </aside>
  );
}

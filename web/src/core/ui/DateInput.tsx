import { useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { Calendar } from 'lucide-react';
import { brDateToIso, isoToBrDate, maskBrDate } from '../format/brDate';
import { cn } from './cn';

export interface DateInputProps {
  id?: string;
  /** yyyy-mm-dd, or empty for no date. */
  value: string;
  onChange: (value: string) => void;
  min?: string;
  max?: string;
  disabled?: boolean;
  className?: string;
}

function inRange(iso: string, min?: string, max?: string): boolean {
  // yyyy-mm-dd texts sort like the dates they write.
  return (!min || iso >= min) && (!max || iso <= max);
}

/** A date typed as dd/mm/aaaa, with the browser's calendar as a second way in. */
export function DateInput({ id, value, onChange, min, max, disabled = false, className }: DateInputProps) {
  const [text, setText] = useState(() => isoToBrDate(value));
  const [invalid, setInvalid] = useState(false);
  const [shownValue, setShownValue] = useState(value);
  const nativeRef = useRef<HTMLInputElement>(null);

  // A new value from outside replaces whatever is being typed.
  if (value !== shownValue) {
    setShownValue(value);
    setText(isoToBrDate(value));
    setInvalid(false);
  }

  const commit = (candidate: string): boolean => {
    const iso = brDateToIso(candidate);
    if (iso === null || !inRange(iso, min, max)) return false;
    if (iso !== value) onChange(iso);
    setInvalid(false);
    return true;
  };

  const onType = (event: ChangeEvent<HTMLInputElement>) => {
    const masked = maskBrDate(event.target.value);
    setText(masked);
    setInvalid(masked.length === 10 ? !commit(masked) : false);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') commit(text);
  };

  const onBlur = () => {
    if (text === '') {
      if (value) onChange('');
    } else if (!commit(text)) {
      setText(isoToBrDate(value));
    }
    setInvalid(false);
  };

  const openCalendar = () => {
    const native = nativeRef.current;
    if (!native) return;
    try {
      native.showPicker();
    } catch {
      native.focus();
    }
  };

  const onPicked = (event: ChangeEvent<HTMLInputElement>) => {
    const iso = event.target.value;
    if (iso && inRange(iso, min, max)) onChange(iso);
  };

  return (
    <div className={cn('relative inline-block w-[140px]', className)}>
      <input
        id={id}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        placeholder="dd/mm/aaaa"
        maxLength={10}
        value={text}
        disabled={disabled}
        aria-invalid={invalid || undefined}
        onChange={onType}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
        className={cn(
          'h-9 w-full rounded-lg border border-line bg-surface-2 pl-2.5 pr-8 text-[13px] tabular-nums text-fg outline-none',
          'placeholder:text-fg-3 focus:border-primary-400 focus:bg-surface disabled:opacity-50',
          invalid && 'border-danger focus:border-danger',
        )}
      />
      <button
        type="button"
        title="Abrir o calendário"
        aria-label="Abrir o calendário"
        disabled={disabled}
        onClick={openCalendar}
        className="absolute inset-y-0 right-1 my-auto flex h-7 w-7 items-center justify-center rounded-md text-fg-3 hover:bg-hover hover:text-fg disabled:opacity-50"
      >
        <Calendar size={15} aria-hidden="true" />
      </button>
      <input
        ref={nativeRef}
        type="date"
        tabIndex={-1}
        aria-hidden="true"
        value={value}
        min={min}
        max={max}
        disabled={disabled}
        onChange={onPicked}
        className="pointer-events-none absolute bottom-0 right-0 h-px w-px opacity-0"
      />
    </div>
  );
}

import { useState, type KeyboardEvent } from 'react';
import { cn } from '../../core/ui/cn';
import { ALERT_VALUE_RANGE, formatAlertValue, parseClockDuration, type AlertKind } from './alertRules';

export interface AlertValueInputProps {
  kind: AlertKind;
  value: number;
  label: string;
  onCommit(value: number): void;
}

function display(value: number, kind: AlertKind): string {
  return kind === 'percent' || kind === 'nps' ? String(value) : formatAlertValue(value, kind);
}

/**
 * The number a typed threshold stands for, rounded and kept in the kind's range; null for a text that is
 * not one ("85%", "3,25", "−120" and "1:30" are).
 */
export function readAlertValue(text: string, kind: AlertKind): number | null {
  const t = text.trim().replace('%', '').replace(',', '.').replace('\u2212', '-').replace(/^\+/, '').trim();
  if (!t) return null;
  const n = kind === 'duration' ? parseClockDuration(t) : /^-?(\d+\.?\d*|\.\d+)$/.test(t) ? Number(t) : NaN;
  if (!Number.isFinite(n) || (n < 0 && kind !== 'nps')) return null;
  const rounded = kind === 'score' || kind === 'score10' ? Math.round(n * 10) / 10 : Math.round(n);
  const [lo, hi] = ALERT_VALUE_RANGE[kind];
  return Math.min(hi, Math.max(lo, rounded)) || 0;
}

/** A threshold field: commits on Enter and on leaving it, and returns to the last value for a bad text. */
export function AlertValueInput({ kind, value, label, onCommit }: AlertValueInputProps) {
  const [text, setText] = useState(() => display(value, kind));
  const [shown, setShown] = useState({ value, kind });
  if (shown.value !== value || shown.kind !== kind) {
    setShown({ value, kind });
    setText(display(value, kind));
  }

  const commit = () => {
    const next = readAlertValue(text, kind);
    if (next === null) {
      setText(display(value, kind));
      return;
    }
    setText(display(next, kind));
    if (next !== value) onCommit(next);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
    }
  };

  const duration = kind === 'duration';
  return (
    <span className="relative inline-flex">
      <input
        type="text"
        aria-label={label}
        title={duration ? 'hh:mm:ss' : kind === 'nps' ? 'De \u2212100 a 100' : undefined}
        placeholder={duration ? '00:01:00' : '0'}
        inputMode={
          duration || kind === 'nps' ? 'text' : kind === 'score' || kind === 'score10' ? 'decimal' : 'numeric'
        }
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={onKeyDown}
        className={cn(
          'h-8 rounded-md border border-line bg-surface px-2 text-[12.5px] tabular-nums text-fg focus:outline-none focus:ring-2 focus:ring-primary-400',
          duration ? 'w-[92px] font-mono' : 'w-[72px]',
          kind === 'percent' && 'pr-6',
        )}
      />
      {kind === 'percent' && (
        <span
          aria-hidden="true"
          className="pointer-events-none absolute right-2 top-1/2 -translate-y-1/2 text-[12px] text-fg-3"
        >
          %
        </span>
      )}
    </span>
  );
}

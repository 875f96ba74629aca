// The small form controls the report editor and its filter section are built from.
import { Check, ChevronDown } from 'lucide-react';
import { useId, type ReactNode } from 'react';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
import type { OptionList } from '../../supervisor/data/labels';
import { toggleChip } from './filterGroups';

export function EditorSection({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <section
      aria-labelledby={id}
      className="flex flex-col gap-3 rounded-xl border border-line bg-surface p-4 shadow-card"
    >
      <h3 id={id} className="text-[11px] font-semibold uppercase tracking-[0.08em] text-fg-3">
        {title}
      </h3>
      {children}
    </section>
  );
}

export function EditorPane({
  title,
  children,
  className,
}: {
  title: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <div className={cn('flex min-w-0 flex-col gap-2 rounded-lg border border-line p-3', className)}>
      <div className="text-[12px] font-semibold text-fg">{title}</div>
      {children}
    </div>
  );
}

export function CheckMark({ on, radio = false }: { on: boolean; radio?: boolean }) {
  return (
    <span
      aria-hidden="true"
      className={cn(
        'inline-flex h-4 w-4 shrink-0 items-center justify-center border transition-colors',
        radio ? 'rounded-full' : 'rounded',
        on ? 'border-primary-500 bg-primary-500 text-white' : 'border-line-strong bg-surface',
      )}
    >
      {on &&
        (radio ? (
          <span className="h-1.5 w-1.5 rounded-full bg-white" />
        ) : (
          <Check size={12} strokeWidth={3} />
        ))}
    </span>
  );
}

export function EditorHint({ children }: { children: ReactNode }) {
  return <p className="text-[12.5px] text-fg-3">{children}</p>;
}

const CHIP = 'qlm-chip text-[12.5px]';

export function ChoiceChips({
  label,
  options,
  value,
  onPick,
}: {
  label: string;
  options: OptionList;
  value: string;
  onPick: (value: string) => void;
}) {
  return (
    <div role="radiogroup" aria-label={label} className="flex flex-wrap gap-2">
      {options.map(([v, text], i) => (
        <button
          key={v}
          type="button"
          role="radio"
          aria-checked={v === value}
          tabIndex={v === value || (i === 0 && !options.some(([o]) => o === value)) ? 0 : -1}
          onKeyDown={onRadioKeyDown}
          className={cn(CHIP, FOCUS_RING, v === value && 'is-active')}
          onClick={() => {
            if (v !== value) onPick(v);
          }}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

export function FilterChips({
  label,
  all,
  options,
  selected,
  onChange,
}: {
  label: string;
  all: string;
  options: OptionList;
  selected: readonly string[];
  onChange: (values: string[]) => void;
}) {
  const id = useId();
  const none = selected.length === 0;
  return (
    <div className="flex flex-col gap-1.5">
      <div id={id} className="text-[12.5px] font-medium text-fg-2">
        {label}
      </div>
      <div role="group" aria-labelledby={id} className="flex flex-wrap gap-2">
        <button
          type="button"
          aria-pressed={none}
          className={cn(CHIP, FOCUS_RING, none && 'is-active')}
          onClick={() => onChange([])}
        >
          {all}
        </button>
        {options.map(([v, text]) => {
          const on = selected.includes(v);
          return (
            <button
              key={v}
              type="button"
              aria-pressed={on}
              title={text}
              className={cn(CHIP, FOCUS_RING, 'min-w-0 max-w-full', on && 'is-active')}
              onClick={() => onChange(toggleChip(selected, v))}
            >
              <span className="truncate">{text}</span>
            </button>
          );
        })}
      </div>
    </div>
  );
}

/** The look the editor's text input and drop-down lists share. */
export const FIELD_INPUT = cn(
  'h-9 rounded-lg border border-line bg-surface-2 text-[13px] text-fg outline-none transition-colors',
  'focus:border-primary-500 focus:bg-surface',
);

export function SelectBox({
  id,
  value,
  onChange,
  options,
  title,
  width,
}: {
  id?: string;
  value: string;
  onChange: (value: string) => void;
  options: OptionList;
  title?: string;
  width: number;
}) {
  return (
    <div className="relative shrink-0" style={{ width }}>
      <select
        id={id}
        value={value}
        title={title}
        aria-label={title}
        onChange={(e) => onChange(e.target.value)}
        className={cn(FIELD_INPUT, 'w-full appearance-none pl-3 pr-8')}
      >
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
      <ChevronDown
        size={16}
        aria-hidden="true"
        className="pointer-events-none absolute right-2.5 top-1/2 -translate-y-1/2 text-fg-3"
      />
    </div>
  );
}

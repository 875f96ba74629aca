/** The small controls of the card editor. */
import { Check } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';

export function EditorSection({ label, children }: { label: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-1.5" aria-label={label}>
      <h3 className="text-[11px] font-semibold uppercase tracking-wide text-fg-3">{label}</h3>
      {children}
    </section>
  );
}

export function CheckRow({
  label,
  on,
  onClick,
  radio = false,
  icon,
}: {
  label: ReactNode;
  on: boolean;
  onClick: () => void;
  radio?: boolean;
  icon?: ReactNode;
}) {
  return (
    <button
      type="button"
      role={radio ? 'radio' : 'checkbox'}
      aria-checked={on}
      // A radio group is one stop for Tab, at its chosen row; the arrows move within it.
      tabIndex={radio && !on ? -1 : undefined}
      onKeyDown={radio ? onRadioKeyDown : undefined}
      onClick={onClick}
      className="flex min-h-8 w-full items-center gap-2 rounded-md px-2 py-1 text-left text-[13px] text-fg hover:bg-hover focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400"
    >
      <span
        aria-hidden="true"
        className={cn(
          'flex h-4 w-4 shrink-0 items-center justify-center border',
          radio ? 'rounded-full' : 'rounded',
          on ? 'border-primary-500 bg-primary-500 text-white' : 'border-line-strong bg-surface',
        )}
      >
        {on &&
          (radio ? (
            <span className="h-1.5 w-1.5 rounded-full bg-white" />
          ) : (
            <Check size={11} strokeWidth={3} />
          ))}
      </span>
      {icon}
      <span className="min-w-0 flex-1">{label}</span>
    </button>
  );
}

export interface ChipOption<K> {
  key: K;
  label: string;
}

export function ChipToggleGroup<K extends string | number>({
  options,
  isOn,
  onToggle,
}: {
  options: readonly ChipOption<K>[];
  isOn: (key: K) => boolean;
  onToggle: (key: K) => void;
}) {
  return (
    <div className="flex flex-wrap gap-1.5">
      {options.map((option) => {
        const on = isOn(option.key);
        return (
          <button
            key={String(option.key)}
            type="button"
            aria-pressed={on}
            title={option.label}
            onClick={() => onToggle(option.key)}
            className={cn(
              'max-w-full truncate rounded-full border px-2.5 py-1 text-[12px] transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400',
              on
                ? 'border-primary-500 bg-selected text-primary-700 dark:text-primary-300'
                : 'border-line bg-surface text-fg-2 hover:bg-hover',
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

export interface ChecklistItem {
  key: string;
  cat: string;
  label: string;
}

/**
 * Offered items as check rows under their category headings. The last chosen key cannot be taken away,
 * and keys not offered drop out of the emitted selection.
 */
export function MetricChecklist({
  items,
  selected,
  onChange,
}: {
  items: readonly ChecklistItem[];
  selected: readonly string[];
  onChange: (keys: string[]) => void;
}) {
  const toggle = (key: string) => {
    const on = selected.includes(key);
    if (on && selected.length <= 1) return;
    const next = new Set(selected);
    if (on) next.delete(key);
    else next.add(key);
    onChange(items.filter((item) => next.has(item.key)).map((item) => item.key));
  };
  return (
    <div className="flex flex-col">
      {items.map((item, i) => (
        <div key={item.key}>
          {item.cat && (i === 0 || items[i - 1].cat !== item.cat) && (
            <div className="px-2 pb-0.5 pt-2 text-[11px] font-medium text-fg-3">{item.cat}</div>
          )}
          <CheckRow label={item.label} on={selected.includes(item.key)} onClick={() => toggle(item.key)} />
        </div>
      ))}
    </div>
  );
}

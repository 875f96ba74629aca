/** The schedule dialog's building blocks: a titled section, a notice in its tone, a checkbox row, a select's look. */
import type { ReactNode } from 'react';
import { Check } from 'lucide-react';
import { cn } from '../../core/ui/cn';

export function ScheduleSection({ title, children }: { title: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-[11px] font-semibold uppercase tracking-wide text-fg-3">{title}</h3>
      {children}
    </section>
  );
}

const NOTICE_TONES = {
  ok: 'bg-ok-soft text-ok',
  warn: 'bg-warn-soft text-warn',
  danger: 'bg-danger-soft text-danger',
};

export function ScheduleNotice({ tone, children }: { tone: 'ok' | 'warn' | 'danger'; children: ReactNode }) {
  return (
    <div
      role={tone === 'danger' ? 'alert' : 'status'}
      className={cn('rounded-lg px-3 py-2 text-[12.5px]', NOTICE_TONES[tone])}
    >
      {children}
    </div>
  );
}

export function CheckboxRow({
  on,
  label,
  hint,
  disabled,
  onToggle,
}: {
  on: boolean;
  label: string;
  hint?: string;
  disabled?: boolean;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={on}
      disabled={disabled}
      onClick={onToggle}
      className="flex items-center gap-2 text-left text-[13px] disabled:opacity-50"
    >
      <span
        className={cn(
          'flex h-4 w-4 shrink-0 items-center justify-center rounded border',
          on ? 'border-primary-500 bg-primary-500' : 'border-line-strong bg-surface',
        )}
        aria-hidden="true"
      >
        {on && <Check size={12} strokeWidth={3} className="text-white" />}
      </span>
      <span className="font-semibold text-fg">{label}</span>
      {hint && <span className="text-fg-3">· {hint}</span>}
    </button>
  );
}

export const SELECT =
  'h-8 rounded-md border border-line bg-surface px-2 text-[13px] text-fg disabled:opacity-50 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400';

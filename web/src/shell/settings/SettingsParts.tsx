/** The building blocks the settings sections are made of. */
import { useId, type ReactNode } from 'react';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';

export function SettingsSection({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="rounded-xl border border-line bg-surface shadow-card">
      <h3 className="border-b border-line px-4 py-3 text-[13.5px] font-semibold text-fg">{title}</h3>
      <div className="px-4 py-3">{children}</div>
    </section>
  );
}

/** A label with its value on the right. */
export function SettingsRow({ label, children }: { label: ReactNode; children?: ReactNode }) {
  return (
    <div className="flex min-h-[40px] items-center justify-between gap-3 py-1.5">
      <span className="text-[13px] text-fg-2">{label}</span>
      <div className="flex min-w-0 items-center gap-2 text-[13px] text-fg">{children}</div>
    </div>
  );
}

/** An icon and a label above a control. */
export function SettingsField({
  icon,
  label,
  children,
}: {
  icon?: ReactNode;
  label: string;
  children?: ReactNode;
}) {
  return (
    <div className="py-1.5">
      <div className="flex items-center gap-1.5 text-[12.5px] font-medium text-fg-2">
        {icon}
        {label}
      </div>
      <div className="mt-1">{children}</div>
    </div>
  );
}

/** A read-only fact; nothing known shows "-". */
export function SettingsInfoRow({ label, value }: { label: string; value?: string | null }) {
  return (
    <SettingsRow label={label}>
      <span className="truncate">{value ? value : '-'}</span>
    </SettingsRow>
  );
}

export interface ToggleRowProps {
  label: string;
  hint?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onChange?: (value: boolean) => void;
}

export function ToggleRow({ label, hint, checked, disabled = false, onChange }: ToggleRowProps) {
  const labelId = useId();
  const hintId = useId();
  return (
    <div className="flex items-start justify-between gap-4 py-2">
      <div className="min-w-0">
        <div id={labelId} className="text-[13px] text-fg">
          {label}
        </div>
        {hint ? (
          <div id={hintId} className="mt-0.5 text-[12px] leading-snug text-fg-3">
            {hint}
          </div>
        ) : null}
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-labelledby={labelId}
        aria-describedby={hint ? hintId : undefined}
        disabled={disabled}
        onClick={() => {
          if (!disabled) onChange?.(!checked);
        }}
        className={cn(
          'relative mt-0.5 inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors',
          'disabled:cursor-not-allowed disabled:opacity-50',
          FOCUS_RING,
          checked ? 'bg-primary-500' : 'bg-line-strong',
        )}
      >
        <span
          aria-hidden="true"
          className={cn(
            'inline-block h-4 w-4 rounded-full bg-white shadow transition-transform',
            checked ? 'translate-x-[18px]' : 'translate-x-0.5',
          )}
        />
      </button>
    </div>
  );
}

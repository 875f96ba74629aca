import { cn } from './cn';
import { CountBadge } from './CountBadge';

export interface SegmentedTabOption<T extends string> {
  value: T;
  label: string;
  badge?: number;
}

export interface SegmentedTabsProps<T extends string> {
  value: T;
  onChange: (value: T) => void;
  options: SegmentedTabOption<T>[];
  className?: string;
}

export function SegmentedTabs<T extends string>({
  value,
  onChange,
  options,
  className,
}: SegmentedTabsProps<T>) {
  return (
    <div
      role="tablist"
      className={cn('flex gap-1 rounded-lg border border-line bg-surface-2 p-1', className)}
    >
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="tab"
            aria-selected={selected}
            onClick={() => onChange(option.value)}
            className={cn(
              'flex h-8 min-w-0 flex-1 items-center justify-center gap-1.5 rounded-md px-2 text-[13px] font-medium transition-colors',
              selected ? 'bg-surface text-fg shadow-card' : 'text-fg-2 hover:text-fg',
            )}
          >
            <span className="truncate">{option.label}</span>
            {option.badge !== 0 && <CountBadge count={option.badge} />}
          </button>
        );
      })}
    </div>
  );
}

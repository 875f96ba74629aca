import { cn } from './cn';

export type CountBadgeTone = 'danger' | 'primary' | 'neutral';

const TONES: Record<CountBadgeTone, string> = {
  danger: 'bg-call-red text-white',
  primary: 'bg-primary-500 text-white',
  neutral: 'bg-surface-3 text-fg-2',
};

export interface CountBadgeProps {
  count?: number | null;
  tone?: CountBadgeTone;
  className?: string;
}

export function CountBadge({ count, tone = 'danger', className }: CountBadgeProps) {
  if (count == null || !(count > 0)) return null;
  return (
    <span
      className={cn(
        'inline-flex h-[18px] min-w-[18px] items-center justify-center rounded-full px-1.5 text-[10.5px] font-bold leading-none',
        TONES[tone],
        className,
      )}
    >
      {count > 99 ? '99+' : count}
    </span>
  );
}

import type { ReactNode } from 'react';
import { cn } from './cn';

export type ChipTone = 'neutral' | 'ok' | 'warn' | 'danger' | 'info' | 'soon';

export const CHIP_TONES: Record<ChipTone, string> = {
  neutral: 'bg-surface-2 text-fg-2',
  ok: 'bg-ok-soft text-ok',
  warn: 'bg-warn-soft text-warn',
  danger: 'bg-danger-soft text-danger',
  info: 'bg-info-soft text-info',
  soon: 'bg-transparent text-fg-3 border border-dashed border-line-strong',
};

export interface ChipProps {
  tone?: ChipTone;
  title?: string;
  className?: string;
  children?: ReactNode;
}

export function Chip({ tone = 'neutral', title, className, children }: ChipProps) {
  return (
    <span
      title={title}
      className={cn(
        'inline-flex h-5 items-center gap-1 whitespace-nowrap rounded-full px-2 text-[11px] font-medium',
        CHIP_TONES[tone],
        className,
      )}
    >
      {children}
    </span>
  );
}

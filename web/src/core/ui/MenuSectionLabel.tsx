import type { ReactNode } from 'react';
import { cn } from './cn';

export function MenuSectionLabel({ children, className }: { children?: ReactNode; className?: string }) {
  return (
    <div
      role="presentation"
      className={cn(
        'px-3 pb-1 pt-2 text-[10.5px] font-semibold uppercase tracking-[0.05em] text-fg-3',
        className,
      )}
    >
      {children}
    </div>
  );
}

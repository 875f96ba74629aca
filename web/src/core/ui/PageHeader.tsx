import type { ReactNode } from 'react';
import { ChevronLeft } from 'lucide-react';
import { cn } from './cn';
import { IconButton } from './IconButton';
import { useIsCompact } from './useIsCompact';

export interface PageHeaderProps {
  title: ReactNode;
  onBack?: () => void;
  right?: ReactNode;
  className?: string;
}

/** The back bar of a page in the compact layout; wider windows navigate from the rail instead. */
export function PageHeader({ title, onBack, right, className }: PageHeaderProps) {
  const compact = useIsCompact();
  if (!compact) return null;
  return (
    <div
      className={cn('flex h-12 shrink-0 items-center gap-1 border-b border-line bg-surface px-1', className)}
    >
      <IconButton size={40} aria-label="Voltar" title="Voltar" onClick={onBack}>
        <ChevronLeft size={20} />
      </IconButton>
      <h1 className="min-w-0 flex-1 truncate text-[15px] font-semibold text-fg">{title}</h1>
      {right}
    </div>
  );
}

import type { ComponentType, ReactNode } from 'react';
import { cn } from './cn';
import { Button } from './Button';

export interface EmptyStateProps {
  icon?: ComponentType<{ size?: number | string; strokeWidth?: number | string; className?: string }>;
  title?: ReactNode;
  text?: ReactNode;
  action?: ReactNode;
  compact?: boolean;
  className?: string;
}

export function EmptyState({ icon: Icon, title, text, action, compact = false, className }: EmptyStateProps) {
  return (
    <div
      className={cn(
        'flex flex-col items-center justify-center gap-1.5 text-center',
        compact ? 'p-5' : 'p-8',
        className,
      )}
    >
      {Icon && (
        <Icon size={compact ? 28 : 40} strokeWidth={1.5} className="text-line-strong" aria-hidden="true" />
      )}
      {title != null && (
        <div className={cn('font-medium text-fg-2', compact ? 'text-[13px]' : 'text-[14px]')}>{title}</div>
      )}
      {text != null && <div className="max-w-[280px] text-[12.5px] text-fg-3">{text}</div>}
      {action != null && <div className="mt-2">{action}</div>}
    </div>
  );
}

/** The notice of a part whose data could not be had (no answer, or one that cannot be read), with a retry. */
export function RetryNotice({
  onRetry,
  ...props
}: Pick<EmptyStateProps, 'icon' | 'compact' | 'className'> & { onRetry?: () => void }) {
  return (
    <EmptyState
      {...props}
      title="Não foi possível mostrar esta parte"
      action={
        <Button size="sm" variant="secondary" onClick={onRetry}>
          Tentar novamente
        </Button>
      }
    />
  );
}

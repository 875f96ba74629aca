import type { ComponentProps, ReactNode } from 'react';
import { cn } from './cn';

export interface MenuItemProps extends Omit<ComponentProps<'button'>, 'children'> {
  icon?: ReactNode;
  danger?: boolean;
  trailing?: ReactNode;
  children?: ReactNode;
}

export function MenuItem({
  icon,
  danger = false,
  trailing,
  className,
  children,
  type = 'button',
  ...rest
}: MenuItemProps) {
  return (
    <button
      type={type}
      role="menuitem"
      className={cn(
        'flex h-9 w-full items-center gap-2.5 rounded-lg px-3 text-left text-[13px] outline-none transition-colors',
        'disabled:cursor-default disabled:opacity-50',
        danger
          ? 'text-danger focus-visible:bg-danger-soft enabled:hover:bg-danger-soft'
          : 'text-fg focus-visible:bg-hover enabled:hover:bg-hover',
        className,
      )}
      {...rest}
    >
      {icon != null && (
        <span className="flex h-4 w-4 shrink-0 items-center justify-center text-fg-3">{icon}</span>
      )}
      <span className="min-w-0 flex-1 truncate">{children}</span>
      {trailing}
    </button>
  );
}

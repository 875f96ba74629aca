import type { ComponentProps, ReactNode } from 'react';
import { LoaderCircle } from 'lucide-react';
import { cn } from './cn';

export type ButtonVariant =
  | 'primary'
  | 'secondary'
  | 'ghost'
  | 'success'
  | 'danger'
  | 'soft-success'
  | 'soft-danger'
  | 'soft-warn'
  | 'soft-primary';

export type ButtonSize = 'sm' | 'md' | 'lg';

// Soft fills have no darker shade of their own, so hovering changes their brightness instead.
const BRIGHTER = 'hover:brightness-95 dark:hover:brightness-110';

export const BUTTON_VARIANTS: Record<ButtonVariant, string> = {
  primary: 'bg-primary-500 text-white shadow-card hover:bg-primary-600',
  secondary: 'border border-line bg-surface text-fg hover:bg-hover',
  ghost: 'bg-transparent text-fg-2 hover:bg-hover hover:text-fg',
  success: 'bg-call-green text-white hover:bg-call-green-600',
  danger: 'bg-call-red text-white hover:bg-call-red-600',
  'soft-success': `bg-ok-soft text-ok ${BRIGHTER}`,
  'soft-danger': `bg-danger-soft text-danger ${BRIGHTER}`,
  'soft-warn': `bg-warn-soft text-warn ${BRIGHTER}`,
  'soft-primary': `bg-selected text-primary-700 dark:text-primary-300 ${BRIGHTER}`,
};

export const BUTTON_SIZES: Record<ButtonSize, string> = {
  sm: 'h-8 gap-1.5 rounded-md px-3 text-[12.5px]',
  md: 'h-9 gap-2 rounded-lg px-3.5 text-[13px]',
  lg: 'h-11 gap-2 rounded-lg px-5 text-[14px]',
};

/** Keyboard focus ring shared by every clickable widget of the kit. */
export const FOCUS_RING = 'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400';

export interface ButtonProps extends ComponentProps<'button'> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
  icon?: ReactNode;
}

export function Button({
  variant = 'secondary',
  size = 'md',
  loading = false,
  icon,
  disabled,
  className,
  children,
  type = 'button',
  ...rest
}: ButtonProps) {
  return (
    <button
      type={type}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      className={cn(
        'inline-flex select-none items-center justify-center whitespace-nowrap font-medium transition-colors',
        'disabled:cursor-not-allowed disabled:opacity-50',
        FOCUS_RING,
        BUTTON_VARIANTS[variant],
        BUTTON_SIZES[size],
        className,
      )}
      {...rest}
    >
      {loading ? <LoaderCircle size={16} className="shrink-0 animate-spin" aria-hidden="true" /> : icon}
      {children}
    </button>
  );
}

import type { ComponentProps } from 'react';
import { FOCUS_RING } from './Button';
import { cn } from './cn';

export type IconButtonTone = 'default' | 'success' | 'primary' | 'danger' | 'warn';

const BRIGHTER = 'hover:brightness-95 dark:hover:brightness-110';

function toneClasses(tone: IconButtonTone, active: boolean): string {
  switch (tone) {
    case 'success':
      return `bg-ok-soft text-ok ${BRIGHTER}`;
    case 'primary':
      return `bg-selected text-primary-600 dark:text-primary-300 ${BRIGHTER}`;
    case 'danger':
      return 'text-fg-3 hover:bg-danger-soft hover:text-danger';
    case 'warn':
      return 'bg-warn-soft text-warn';
    default:
      return active
        ? 'bg-selected text-primary-600 dark:text-primary-300'
        : 'text-fg-3 hover:bg-hover hover:text-fg';
  }
}

export interface IconButtonProps extends ComponentProps<'button'> {
  size?: number;
  tone?: IconButtonTone;
  active?: boolean;
}

export function IconButton({
  size = 32,
  tone = 'default',
  active = false,
  className,
  style,
  type = 'button',
  ...rest
}: IconButtonProps) {
  return (
    <button
      type={type}
      className={cn(
        'inline-flex shrink-0 items-center justify-center rounded-lg transition-colors',
        'disabled:opacity-40',
        FOCUS_RING,
        toneClasses(tone, active),
        className,
      )}
      style={{ width: size, height: size, ...style }}
      {...rest}
    />
  );
}

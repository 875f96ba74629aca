/**
 * Least form of the softphone's status pill until the phone subsystem's own lands: the phone store holds
 * only whether the softphone is registered, so the connecting and error states are not shown yet.
 */
import { cn } from '../core/ui/cn';
import { usePhoneStore } from './engine/phoneStore';

export interface SipStatusBadgeProps {
  size?: 'sm' | 'md' | 'lg';
  registered?: boolean;
  showLabel?: boolean;
}

const SIZES = {
  sm: 'h-6 gap-1.5 px-2 text-[11.5px]',
  md: 'h-7 gap-1.5 px-2.5 text-[12.5px]',
  lg: 'h-8 gap-2 px-3 text-[13px]',
} as const;

export function SipStatusBadge({ size = 'md', registered, showLabel = true }: SipStatusBadgeProps) {
  const storeRegistered = usePhoneStore((s) => s.registered);
  const on = registered ?? storeRegistered;
  const label = on ? 'Conectado' : 'Desconectado';
  return (
    <span
      data-sip-status={on ? 'registered' : 'unregistered'}
      title={showLabel ? undefined : label}
      className={cn(
        'inline-flex items-center rounded-full font-medium',
        SIZES[size],
        on ? 'bg-ok-soft text-ok' : 'bg-surface-2 text-fg-3',
      )}
    >
      <span aria-hidden="true" className={cn('h-2 w-2 rounded-full', on ? 'bg-ok' : 'bg-fg-3')} />
      {showLabel ? label : null}
    </span>
  );
}

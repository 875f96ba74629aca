/** The softphone's status pill: connecting, error, connected or disconnected, in three sizes. */
import { AlertCircle, LoaderCircle } from 'lucide-react';
import { cn } from '../core/ui/cn';
import { usePhoneStore, type ConnectionStatus } from './engine/phoneStore';

export interface SipStatusBadgeProps {
  size?: 'sm' | 'md' | 'lg';
  registered?: boolean;
  showLabel?: boolean;
}

export const SIP_BADGE_SIZES = {
  sm: { icon: 12, box: 'px-2 py-1 text-[12px] gap-1', dot: 'h-1.5 w-1.5' },
  md: { icon: 16, box: 'px-3 py-1.5 text-[14px] gap-1.5', dot: 'h-2 w-2' },
  lg: { icon: 20, box: 'px-4 py-2 text-[16px] gap-2', dot: 'h-2.5 w-2.5' },
} as const;

export type SipBadgeState = 'connecting' | 'error' | 'connected' | 'disconnected';

export const SIP_BADGE_TEXTS: Record<SipBadgeState, string> = {
  connecting: 'Conectando...',
  error: 'Erro',
  connected: 'Conectado',
  disconnected: 'Desconectado',
};

export function sipBadgeState(connectionStatus: ConnectionStatus, registered: boolean): SipBadgeState {
  if (connectionStatus === 'connecting') return 'connecting';
  if (connectionStatus === 'error') return 'error';
  return registered ? 'connected' : 'disconnected';
}

const COLOURS: Record<SipBadgeState, string> = {
  connecting: 'bg-warn-soft text-warn',
  error: 'bg-danger-soft text-danger',
  connected: 'bg-ok-soft text-ok',
  disconnected: 'bg-surface-2 text-fg-3',
};

export function SipStatusBadge({ size = 'md', registered, showLabel = true }: SipStatusBadgeProps) {
  const storeRegistered = usePhoneStore((s) => s.registered);
  const connectionStatus = usePhoneStore((s) => s.connectionStatus);
  const state = sipBadgeState(connectionStatus, registered ?? storeRegistered);
  const dims = SIP_BADGE_SIZES[size];
  const label = SIP_BADGE_TEXTS[state];
  return (
    <span
      data-sip-status={state}
      title={showLabel ? undefined : label}
      className={cn('inline-flex items-center rounded-full font-medium', dims.box, COLOURS[state])}
    >
      {state === 'connecting' ? (
        <LoaderCircle size={dims.icon} className="animate-spin" aria-hidden="true" />
      ) : state === 'error' ? (
        <AlertCircle size={dims.icon} aria-hidden="true" />
      ) : (
        <span
          aria-hidden="true"
          className={cn('rounded-full', dims.dot, state === 'connected' ? 'bg-ok' : 'bg-fg-3')}
        />
      )}
      {showLabel ? label : null}
    </span>
  );
}

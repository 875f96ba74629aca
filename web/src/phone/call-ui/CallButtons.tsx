import type { ComponentType, ReactNode } from 'react';
import { Kbd } from '../../core/ui/Kbd';
import { cn } from '../../core/ui/cn';
import type { ControlState } from './callPanelModel';
import { formatCallDuration } from './callPanelModel';

type Icon = ComponentType<{ size?: number; className?: string; 'aria-hidden'?: boolean | 'true' }>;

export function ElapsedBadge({ secs, tone = 'ok' }: { secs: number; tone?: 'ok' | 'warn' }) {
  return (
    <span
      className={cn(
        'ml-2 rounded-md px-1.5 py-0.5 font-mono text-[12px] tabular-nums',
        tone === 'ok' ? 'bg-ok-soft text-ok' : 'bg-warn-soft text-warn',
      )}
      data-elapsed
    >
      {formatCallDuration(secs)}
    </span>
  );
}

const STATE_CLASSES: Record<ControlState, string> = {
  off: 'bg-surface-2 text-fg hover:bg-hover',
  on: 'bg-selected text-primary-600 dark:text-primary-300',
  muted: 'bg-danger-soft text-danger',
  hold: 'bg-warn-soft text-warn',
};

export interface CallControlButtonProps {
  icon: Icon;
  label: string;
  kbd?: string | null;
  state: ControlState;
  disabled?: boolean;
  onClick: () => void;
  title: string;
  children?: ReactNode;
  dataControl?: string;
}

export function CallControlButton({
  icon: IconC,
  label,
  kbd,
  state,
  disabled,
  onClick,
  title,
  children,
  dataControl,
}: CallControlButtonProps) {
  return (
    <div
      className={cn(
        'relative flex w-16 flex-col items-center gap-1',
        disabled && 'cursor-not-allowed opacity-45',
      )}
    >
      <button
        type="button"
        title={title}
        aria-label={label}
        aria-pressed={state !== 'off'}
        disabled={disabled}
        onClick={onClick}
        data-control={dataControl}
        className={cn(
          'flex h-12 w-12 items-center justify-center rounded-full transition-colors disabled:cursor-not-allowed',
          STATE_CLASSES[state],
        )}
      >
        <IconC size={20} aria-hidden="true" />
      </button>
      <span className="text-[11.5px] text-fg-2">{label}</span>
      {kbd ? <Kbd className="text-[10px]">{kbd}</Kbd> : null}
      {children}
    </div>
  );
}

export interface CallActionButtonProps {
  tone: 'danger' | 'success';
  icon: Icon;
  label: string;
  kbd?: string | null;
  onClick: () => void;
  title?: string;
  round?: boolean;
}

export function CallActionButton({
  tone,
  icon: IconC,
  label,
  kbd,
  onClick,
  title,
  round,
}: CallActionButtonProps) {
  const colours =
    tone === 'danger'
      ? 'bg-call-red hover:bg-call-red-600 text-white'
      : 'bg-call-green hover:bg-call-green-600 text-white';
  if (round) {
    return (
      <button
        type="button"
        title={title ?? label}
        aria-label={label}
        onClick={onClick}
        className={cn('flex h-12 w-12 items-center justify-center rounded-full', colours)}
      >
        <IconC size={20} aria-hidden="true" />
      </button>
    );
  }
  return (
    <button
      type="button"
      title={title ?? label}
      onClick={onClick}
      className={cn('flex h-10 items-center gap-2 rounded-lg px-4 text-[13px] font-semibold', colours)}
    >
      <IconC size={16} aria-hidden="true" />
      <span>{label}</span>
      {kbd ? <Kbd className="bg-white/20 text-[10px] text-white">{kbd}</Kbd> : null}
    </button>
  );
}

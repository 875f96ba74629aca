import type { ReactNode } from 'react';
import { avatarColorFor, avatarInitials } from './avatar';
import { cn } from './cn';
import { PresenceDot } from './PresenceDot';
import type { PresenceState } from './presence';

export interface AvatarProps {
  name: string;
  size?: number;
  presence?: PresenceState;
  /** The signed-in user's own avatar. */
  me?: boolean;
  /** A colourless avatar, for unknown callers and the like. */
  neutral?: boolean;
  icon?: ReactNode;
  className?: string;
}

function presenceDotSize(size: number): number {
  if (size >= 48) return 14;
  if (size >= 36) return 11;
  return 9;
}

export function Avatar({ name, size = 36, presence, me, neutral, icon, className }: AvatarProps) {
  const colours = me
    ? 'bg-gradient-to-br from-primary-500 to-primary-400 text-white'
    : neutral
      ? 'bg-surface-2 text-fg-3'
      : avatarColorFor(name);
  return (
    <span
      title={name}
      className={cn(
        'relative inline-flex shrink-0 select-none items-center justify-center rounded-full font-semibold leading-none',
        colours,
        className,
      )}
      style={{ width: size, height: size, fontSize: Math.max(10, Math.round(size * 0.36)) }}
    >
      {icon ?? avatarInitials(name)}
      {presence && (
        <PresenceDot
          state={presence}
          size={presenceDotSize(size)}
          className="absolute -bottom-0.5 -right-0.5"
        />
      )}
    </span>
  );
}

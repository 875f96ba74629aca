import { cn } from './cn';
import { PRESENCE_DOT_CLASSES, PRESENCE_LABELS, type PresenceState } from './presence';

export interface PresenceDotProps {
  state: PresenceState;
  size?: number;
  ring?: boolean;
  title?: string;
  className?: string;
}

export function PresenceDot({ state, size = 10, ring = true, title, className }: PresenceDotProps) {
  return (
    <span
      title={title ?? PRESENCE_LABELS[state]}
      data-presence={state}
      className={cn(
        'inline-block shrink-0 rounded-full',
        PRESENCE_DOT_CLASSES[state],
        ring && 'ring-2 ring-surface',
        className,
      )}
      style={{ width: size, height: size }}
    />
  );
}

import { cn } from '../../core/ui/cn';
import type { ReactionChip } from '../model/reactions';

export function ReactionChips({
  chips,
  right,
  onToggle,
}: {
  chips: ReactionChip[];
  right: boolean;
  onToggle?: (emoji: string) => void;
}) {
  if (chips.length === 0) return null;
  return (
    <div className={cn('-mt-1.5 flex flex-wrap gap-1 px-1', right ? 'justify-end' : 'justify-start')}>
      {chips.map((chip) => {
        const names = chip.names.filter((n) => n).join(', ');
        const className = cn(
          'inline-flex h-6 items-center gap-1 rounded-full border px-1.5 text-[12px] shadow-card',
          chip.mine ? 'border-primary-400 bg-selected' : 'border-line bg-surface',
        );
        const body = (
          <>
            <span>{chip.emoji}</span>
            {chip.count > 1 && <span className="text-[11px] text-fg-2">{chip.count}</span>}
          </>
        );
        return onToggle ? (
          <button
            key={chip.emoji}
            type="button"
            title={names}
            aria-label={`${chip.emoji} ${names}`}
            aria-pressed={chip.mine}
            className={className}
            onClick={() => onToggle(chip.emoji)}
          >
            {body}
          </button>
        ) : (
          <span key={chip.emoji} title={names} aria-label={`${chip.emoji} ${names}`} className={className}>
            {body}
          </span>
        );
      })}
    </div>
  );
}

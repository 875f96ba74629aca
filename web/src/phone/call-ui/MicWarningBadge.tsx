import { cn } from '../../core/ui/cn';

/** The "!" mark over a microphone control; its parent places it and takes the clicks. */
export function MicWarningBadge({ className }: { className?: string }) {
  return (
    <span
      aria-hidden="true"
      className={cn(
        'pointer-events-none inline-flex h-4 w-4 items-center justify-center rounded-full bg-warn text-[10px] font-bold leading-none text-white ring-2 ring-surface',
        className,
      )}
    >
      !
    </span>
  );
}

import { Check } from 'lucide-react';
import { cn } from '../../core/ui/cn';

export function CheckBox({ on }: { on: boolean }) {
  return (
    <span
      aria-hidden="true"
      className={cn(
        'inline-flex h-4 w-4 shrink-0 items-center justify-center rounded',
        on ? 'bg-primary-500 text-white' : 'border border-line-strong',
      )}
    >
      {on && <Check size={12} strokeWidth={3} />}
    </span>
  );
}

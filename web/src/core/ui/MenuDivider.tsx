import { cn } from './cn';

export function MenuDivider({ className }: { className?: string }) {
  return <div role="separator" className={cn('my-1 h-px bg-line', className)} />;
}

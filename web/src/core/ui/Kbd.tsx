import type { ReactNode } from 'react';
import { cn } from './cn';

export function Kbd({ children, className }: { children?: ReactNode; className?: string }) {
  return <kbd className={cn('qlm-kbd', className)}>{children}</kbd>;
}

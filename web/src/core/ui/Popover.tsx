import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import { cn } from './cn';
import { useEscapeClose } from './useEscapeClose';

export interface PopoverProps {
  open: boolean;
  onClose: () => void;
  align?: 'left' | 'right' | 'center';
  side?: 'bottom' | 'top';
  offset?: number;
  className?: string;
  children?: ReactNode;
}

/**
 * A panel hung from its parent element (which holds both the trigger and the panel, and should be
 * positioned). A press outside that parent closes it. It lies above the offer cards, as the menus do: what
 * the user opens stays usable while an offer is shown.
 */
export function Popover({
  open,
  onClose,
  align = 'left',
  side = 'bottom',
  offset = 6,
  className,
  children,
}: PopoverProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  });
  useEscapeClose(open, onClose);

  useEffect(() => {
    if (!open) return undefined;
    // Capture phase: a dialog around the popover may stop presses on its panel from bubbling.
    const onMouseDown = (event: MouseEvent) => {
      const host = panelRef.current?.parentElement;
      if (host && event.target instanceof Node && host.contains(event.target)) return;
      onCloseRef.current();
    };
    document.addEventListener('mousedown', onMouseDown, true);
    return () => document.removeEventListener('mousedown', onMouseDown, true);
  }, [open]);

  if (!open) return null;

  const style: CSSProperties =
    side === 'bottom' ? { top: `calc(100% + ${offset}px)` } : { bottom: `calc(100% + ${offset}px)` };
  return (
    <div
      ref={panelRef}
      role="dialog"
      style={style}
      className={cn(
        'absolute z-[55] min-w-[180px] max-w-[calc(100vw-16px)] rounded-xl border border-line bg-surface shadow-pop',
        align === 'left' && 'left-0',
        align === 'right' && 'right-0',
        align === 'center' && 'left-1/2 -translate-x-1/2',
        className,
      )}
    >
      {children}
    </div>
  );
}

import { useRef, type MouseEvent, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { cn } from './cn';
import { IconButton } from './IconButton';
import { RenderBoundary, framedName } from './RenderBoundary';
import { useDialogFocus } from './useDialogFocus';
import { useEscapeClose } from './useEscapeClose';

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  className?: string;
  children?: ReactNode;
}

/** A bottom sheet over a darkened window, for the compact layout. */
export function Modal({ open, onClose, title, className, children }: ModalProps) {
  const sheetRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  useEscapeClose(open, onClose);
  useDialogFocus(sheetRef, open, { skip: closeRef });
  if (!open) return null;

  const onLayerClick = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };
  return (
    // The layer around the sheet closes it at a click; Escape does from the keyboard.
    <div
      role="presentation"
      className="fixed inset-0 z-50 flex flex-col justify-end bg-black/40"
      onClick={onLayerClick}
    >
      <div
        ref={sheetRef}
        role="dialog"
        aria-modal="true"
        aria-label={typeof title === 'string' ? title : undefined}
        className={cn(
          'max-h-[85vh] w-full overflow-y-auto rounded-t-2xl bg-surface pb-[env(safe-area-inset-bottom)] shadow-pop',
          className,
        )}
      >
        {title != null && (
          <div className="sticky top-0 z-10 flex items-center justify-between gap-2 bg-surface px-4 py-3">
            <h2 className="min-w-0 truncate text-[15px] font-semibold text-fg">{title}</h2>
            <IconButton ref={closeRef} aria-label="Fechar" title="Fechar" onClick={onClose}>
              <X size={16} />
            </IconButton>
          </div>
        )}
        <RenderBoundary name={framedName('Modal', title)}>{children}</RenderBoundary>
      </div>
    </div>
  );
}

import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { X } from 'lucide-react';
import { cn } from './cn';
import { IconButton } from './IconButton';
import { RenderBoundary, framedName } from './RenderBoundary';
import { useDialogFocus } from './useDialogFocus';
import { useEscapeClose } from './useEscapeClose';

export interface DialogFrameProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  footer?: ReactNode;
  className?: string;
  children?: ReactNode;
}

const LAYER_PADDING = 16;

/**
 * Where the dialog's top edge was first drawn, centred. From then on the dialog grows and shrinks
 * downwards from there: re-centring it as its content grows (a list filling in) would slide every control
 * under a pointer already on its way to one. A resized window centres it again.
 */
function useDrawnTop(open: boolean, panelRef: RefObject<HTMLDivElement | null>): number | null {
  const [top, setTop] = useState<number | null>(null);
  useLayoutEffect(() => {
    if (!open) {
      setTop(null);
      return;
    }
    if (top === null && panelRef.current) setTop(Math.round(panelRef.current.getBoundingClientRect().top));
  }, [open, top, panelRef]);
  useEffect(() => {
    if (!open) return undefined;
    const recentre = () => setTop(null);
    window.addEventListener('resize', recentre);
    return () => window.removeEventListener('resize', recentre);
  }, [open]);
  return open ? top : null;
}

export function DialogFrame({ open, onClose, title, footer, className, children }: DialogFrameProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  useEscapeClose(open, onClose);
  const top = useDrawnTop(open, panelRef);

  useDialogFocus(panelRef, open, { skip: closeRef });

  if (!open) return null;

  // Pressed, not released, on the layer: a text selection dragged out of the panel must not close it.
  const onLayerMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };
  return (
    // The layer around the dialog closes it at a click; Escape does from the keyboard.
    <div
      role="presentation"
      className={cn(
        'fixed inset-0 z-50 flex justify-center bg-black/40 p-4',
        top === null ? 'items-center' : 'items-start',
      )}
      onMouseDown={onLayerMouseDown}
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={title != null ? titleId : undefined}
        style={
          top === null
            ? undefined
            : {
                marginTop: top - LAYER_PADDING,
                maxHeight: `min(85vh, calc(100vh - ${top + LAYER_PADDING}px))`,
              }
        }
        className={cn(
          'flex max-h-[85vh] w-full max-w-[460px] flex-col rounded-2xl bg-surface shadow-pop',
          className,
        )}
      >
        <div className="flex shrink-0 items-center justify-between gap-2 px-5 py-4">
          <h2 id={titleId} className="min-w-0 truncate text-[15px] font-semibold text-fg">
            {title}
          </h2>
          <IconButton ref={closeRef} aria-label="Fechar" title="Fechar" onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 pb-5">
          <RenderBoundary name={framedName('DialogFrame', title)}>{children}</RenderBoundary>
        </div>
        {footer != null && (
          <div className="flex shrink-0 items-center justify-end gap-2 border-t border-line px-5 py-3">
            {footer}
          </div>
        )}
      </div>
    </div>
  );
}

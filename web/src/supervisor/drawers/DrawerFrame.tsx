import { useEffect, useId, useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { RenderBoundary, framedName } from '../../core/ui/RenderBoundary';
import { useDialogFocus } from '../../core/ui/useDialogFocus';

export interface DrawerFrameProps {
  title: ReactNode;
  /** The title as plain text, for the close tooltip's neighbours and tests. */
  chip?: ReactNode;
  subtitle?: string;
  onClose(): void;
  children: ReactNode;
}

/**
 * The right-hand panel both detail drawers share: 560 px over a dimming backdrop, Escape taken before any
 * other handler, and "Fechar" in the header and the footer.
 */
export function DrawerFrame({ title, chip, subtitle, onClose, children }: DrawerFrameProps) {
  const titleId = useId();
  const close = useRef(onClose);
  close.current = onClose;
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
  return (
    <div className="fixed inset-0 z-[900] flex justify-end">
      <div
        data-testid="drawer-backdrop"
        role="presentation"
        className="absolute inset-0 bg-black/40"
        onClick={onClose}
      />
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="relative flex h-full w-[560px] max-w-full flex-col bg-surface text-fg shadow-pop"
      >
        <header className="flex items-start gap-3 border-b border-line px-5 py-4">
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              <h2 id={titleId} className="truncate text-[15px] font-semibold">
                {title}
              </h2>
              {chip}
            </div>
            {subtitle && <p className="mt-0.5 truncate text-[12.5px] text-fg-3">{subtitle}</p>}
          </div>
          <IconButton size={30} title="Fechar" aria-label="Fechar" data-dialog-close onClick={onClose}>
            <X size={16} aria-hidden="true" />
          </IconButton>
        </header>
        <RenderBoundary name={framedName('DrawerFrame', title)}>{children}</RenderBoundary>
        <footer className="flex justify-end border-t border-line px-5 py-3">
          <Button size="sm" variant="primary" onClick={onClose}>
            Fechar
          </Button>
        </footer>
      </div>
    </div>
  );
}

/** One of the three facts under a drawer's header. */
export function FactTile({
  label,
  value,
  muted,
  extra,
  twoLines,
}: {
  label: string;
  value: string;
  muted?: boolean;
  extra?: string;
  twoLines?: boolean;
}) {
  return (
    <div className="min-w-0 rounded-lg border border-line bg-surface-2 px-3 py-2">
      <div className="text-[11px] font-medium uppercase tracking-wide text-fg-3">{label}</div>
      <div
        title={value}
        className={`${twoLines ? 'line-clamp-2' : 'truncate'} text-[13px] font-semibold ${muted ? 'text-fg-3' : ''}`}
      >
        {value}
      </div>
      {extra && <div className="text-[11.5px] text-fg-3">{extra}</div>}
    </div>
  );
}

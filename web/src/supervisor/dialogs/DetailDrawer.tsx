// The frame both detail drawers share: a 560 px panel at the right edge over a dimming backdrop, closed by
// Escape (taken before other handlers), the backdrop and "Fechar".
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { useTopmostEscape } from '../../core/ui/useTopmostEscape';

export function DetailDrawer({
  title,
  subtitle,
  onClose,
  children,
}: {
  title: string;
  subtitle?: ReactNode;
  onClose: () => void;
  children: ReactNode;
}) {
  useTopmostEscape(onClose);
  return (
    <>
      <div className="fixed inset-0 z-40 bg-black/10 dark:bg-black/30" aria-hidden="true" onClick={onClose} />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="fixed inset-y-0 right-0 z-50 flex w-[560px] max-w-full flex-col border-l border-line bg-surface shadow-xl"
      >
        <div className="flex items-start gap-3 px-5 pb-3 pt-4">
          <div className="min-w-0 flex-1">
            <div className="truncate text-[15px] font-semibold">{title}</div>
            {subtitle && <div className="text-[12.5px] text-fg-3">{subtitle}</div>}
          </div>
          <IconButton size={30} title="Fechar" aria-label="Fechar" onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto border-t border-line px-5 py-3">{children}</div>
        <div className="flex h-14 items-center justify-end border-t border-line px-5">
          <Button size="sm" variant="primary" onClick={onClose}>
            Fechar
          </Button>
        </div>
      </div>
    </>
  );
}

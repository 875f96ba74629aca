import { useState, type MouseEvent, type ReactNode } from 'react';
import { Copy, Minus, Square, X } from 'lucide-react';
import { dragRegionProps } from '../../core/host/dragRegion';
import { getCurrentWindow } from '../../core/host/index';
import { cn } from '../../core/ui/cn';

export type TitleBarVariant = 'light' | 'transparent';

const BAR: Record<TitleBarVariant, string> = {
  light: 'border-b border-[#E5E7EB] bg-[#F9FAFB]',
  transparent: 'bg-transparent',
};

const BUTTON: Record<TitleBarVariant, string> = {
  light: 'text-[#6B7280] hover:bg-[#E5E7EB]',
  transparent: 'text-white/60 hover:bg-white/20',
};

// Window operations are best effort: a refusal leaves the window as it is.
const ignore = () => undefined;

function WindowButton({
  label,
  className,
  onPress,
  children,
}: {
  label: string;
  className: string;
  onPress: () => void;
  children: ReactNode;
}) {
  // The press belongs to the button alone: nothing under the bar may see it (no drag, no focus change).
  const stop = (event: MouseEvent) => event.stopPropagation();
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-label={label}
      title={label}
      className={cn('flex h-8 w-10 items-center justify-center transition-colors', className)}
      onMouseDown={stop}
      onClick={(event) => {
        event.stopPropagation();
        onPress();
      }}
    >
      {children}
    </button>
  );
}

/** The window buttons of the signed-out pages (the window has no title bar of its own). */
export function TitleBarButtons({ variant }: { variant: TitleBarVariant }) {
  const [maximized, setMaximized] = useState(false);
  const win = getCurrentWindow();

  const toggle = async () => {
    await win.toggleMaximize().catch(ignore);
    const now = await win.isMaximized().catch(() => null);
    if (typeof now === 'boolean') setMaximized(now);
  };

  return (
    <div className={cn('relative z-10 flex h-8 shrink-0 select-none items-stretch', BAR[variant])}>
      <div className="flex-1" {...dragRegionProps} />
      <WindowButton
        label="Minimizar"
        className={BUTTON[variant]}
        onPress={() => void win.minimize().catch(ignore)}
      >
        <Minus size={16} />
      </WindowButton>
      <WindowButton
        label={maximized ? 'Restaurar' : 'Maximizar'}
        className={BUTTON[variant]}
        onPress={() => void toggle()}
      >
        {maximized ? <Copy size={13} /> : <Square size={13} />}
      </WindowButton>
      <WindowButton
        label="Fechar"
        className={cn(BUTTON[variant], 'hover:bg-[#E81123] hover:text-white')}
        onPress={() => void win.close().catch(ignore)}
      >
        <X size={16} />
      </WindowButton>
    </div>
  );
}

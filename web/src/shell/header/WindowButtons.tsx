import { useCallback, useEffect, useState } from 'react';
import { Copy, Minus, Square, X } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { mainWindow } from './mainWindow';

const BUTTON =
  'inline-flex h-full w-[46px] shrink-0 items-center justify-center text-fg-3 transition-colors focus:outline-none';

const ignore = () => undefined;

/** Minimise, maximise or restore, and close (to the tray) for the frameless main window. */
export function WindowButtons() {
  const [maximized, setMaximized] = useState(false);

  const readState = useCallback(() => {
    mainWindow.isMaximized().then((value) => {
      // Only a real answer counts: a failed read keeps what is shown.
      if (typeof value === 'boolean') setMaximized(value);
    }, ignore);
  }, []);

  // A maximise or restore made by the window system resizes the page, so the state is read again then.
  useEffect(() => {
    readState();
    window.addEventListener('resize', readState);
    return () => window.removeEventListener('resize', readState);
  }, [readState]);

  const toggle = () => {
    mainWindow.toggleMaximize().then(readState, ignore);
  };

  return (
    <div className="flex h-full shrink-0 items-stretch self-stretch">
      <button
        type="button"
        tabIndex={-1}
        aria-label="Minimizar"
        title="Minimizar"
        className={cn(BUTTON, 'hover:bg-hover hover:text-fg')}
        onClick={() => void mainWindow.minimize().catch(ignore)}
      >
        <Minus size={16} />
      </button>
      <button
        type="button"
        tabIndex={-1}
        aria-label={maximized ? 'Restaurar' : 'Maximizar'}
        title={maximized ? 'Restaurar' : 'Maximizar'}
        data-maximized={maximized ? 'true' : 'false'}
        className={cn(BUTTON, 'hover:bg-hover hover:text-fg')}
        onClick={toggle}
      >
        {maximized ? <Copy size={14} /> : <Square size={13} />}
      </button>
      <button
        type="button"
        tabIndex={-1}
        aria-label="Fechar (mantém na bandeja)"
        title="Fechar (mantém na bandeja)"
        className={cn(BUTTON, 'hover:bg-[#E81123] hover:text-white')}
        onClick={() => void mainWindow.close().catch(ignore)}
      >
        <X size={16} />
      </button>
    </div>
  );
}

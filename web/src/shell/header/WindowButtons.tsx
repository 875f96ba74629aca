import { useCallback, useEffect, useState } from 'react';
import { Copy, Minus, Square, X } from 'lucide-react';
import { pluginCall } from '../../core/host/index';
import { cn } from '../../core/ui/cn';
import { mainWindow } from './mainWindow';

const BUTTON =
  'inline-flex h-full w-[46px] shrink-0 items-center justify-center text-fg-3 transition-colors focus:outline-none';

const ignore = () => undefined;

// What closing does: the host hides the window to its tray, or minimises it on a desktop with no tray.
const CLOSE_TO_TRAY = 'Fechar (mantém na bandeja)';
const CLOSE_MINIMISES = 'Fechar (minimiza a janela)';

/** Minimise, maximise or restore, and close (to the tray, where there is one) for the frameless main window. */
export function WindowButtons() {
  const [maximized, setMaximized] = useState(false);
  const [closeLabel, setCloseLabel] = useState(CLOSE_TO_TRAY);

  // The tray may come or go while the app runs (a panel started or ended), so it is asked again whenever
  // the pointer comes to the button, before its tooltip shows. An unanswered question keeps the label.
  const readTray = useCallback(() => {
    pluginCall<string | null>('tray', 'get_by_id', { id: 'main' }).then((tray) => {
      if (tray === null || typeof tray === 'string') setCloseLabel(tray ? CLOSE_TO_TRAY : CLOSE_MINIMISES);
    }, ignore);
  }, []);
  useEffect(readTray, [readTray]);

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
        aria-label={closeLabel}
        title={closeLabel}
        className={cn(BUTTON, 'hover:bg-[#E81123] hover:text-white')}
        onPointerEnter={readTray}
        onClick={() => void mainWindow.close().catch(ignore)}
      >
        <X size={16} />
      </button>
    </div>
  );
}

import { Download, LoaderCircle, X } from 'lucide-react';
import { APP_PRODUCT_NAME, APP_VERSION } from '../../core/config';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { useUpdaterStore } from './updaterStore';

/**
 * The update offer, and the download and installation once started. It never covers the window during a
 * call: the call's own controls stay reachable, and the relaunch waits for the call to end anyway.
 */
export function UpdateDialog() {
  const status = useUpdaterStore((s) => s.status);
  const version = useUpdaterStore((s) => s.version);
  const notes = useUpdaterStore((s) => s.notes);
  const mandatory = useUpdaterStore((s) => s.mandatory);
  const progress = useUpdaterStore((s) => s.progress);
  const error = useUpdaterStore((s) => s.error);
  const installFailed = useUpdaterStore((s) => s.installFailed);
  const notice = useUpdaterStore((s) => s.notice);
  const noticeDetail = useUpdaterStore((s) => s.noticeDetail);
  const mustRestart = useUpdaterStore((s) => s.mustRestart);
  const snoozed = useUpdaterStore((s) => s.snoozed);
  const install = useUpdaterStore((s) => s.install);
  const restart = useUpdaterStore((s) => s.restart);
  const snooze = useUpdaterStore((s) => s.snooze);
  const phoneIdle = usePhoneStore((s) => s.callState === 'idle');

  const busy = status === 'downloading' || status === 'installing';
  const offered = status === 'available' && !snoozed;
  if (!phoneIdle || !(busy || offered)) return null;

  return (
    <div
      data-update="dialog"
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/40 p-4"
      role="dialog"
      aria-modal="true"
      aria-labelledby="qlm-update-title"
    >
      <div className="w-full max-w-md rounded-2xl border border-line bg-surface p-5 shadow-pop">
        <div className="flex items-center gap-2">
          <Download size={18} className="shrink-0 text-primary-500" aria-hidden="true" />
          <h2 id="qlm-update-title" className="min-w-0 flex-1 text-[15px] font-semibold text-fg">
            Atualização disponível
          </h2>
          {!busy && !mandatory && (
            <IconButton aria-label="Depois" title="Depois" onClick={snooze}>
              <X size={16} />
            </IconButton>
          )}
        </div>

        <p className="mt-3 text-[13px] text-fg">
          {APP_PRODUCT_NAME} {version}
          <span className="text-fg-3"> (você está na {APP_VERSION})</span>
        </p>

        {notice && !busy && (
          <div
            data-update="notice"
            className="mt-3 rounded-lg border border-warn/40 bg-warn-soft p-3 text-[12.5px] text-warn"
          >
            <p>{notice}</p>
            {noticeDetail && (
              <p className="mt-1 break-words opacity-80">Detalhe para o suporte: {noticeDetail}</p>
            )}
          </div>
        )}

        {notes && (
          <div className="mt-3 max-h-48 overflow-y-auto whitespace-pre-line rounded-lg bg-surface-2 p-3 text-[12.5px] text-fg-2">
            {notes}
          </div>
        )}

        {mandatory && !busy && (
          <p className="mt-3 text-[12.5px] font-medium text-fg">
            Esta atualização é obrigatória para continuar usando o aplicativo.
          </p>
        )}

        {busy && (
          <div data-update="progress" className="mt-4">
            <div className="flex items-center gap-2 text-[12.5px] text-fg-2">
              <LoaderCircle size={14} className="shrink-0 animate-spin" aria-hidden="true" />
              <span>
                {status === 'downloading'
                  ? `Baixando... ${progress}%`
                  : 'Instalando — o aplicativo será reiniciado.'}
              </span>
            </div>
            <div
              className="mt-2 h-2 w-full overflow-hidden rounded-full bg-surface-2"
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={progress}
            >
              <div
                className="h-full rounded-full bg-primary-500 transition-all"
                style={{ width: `${progress}%` }}
              />
            </div>
          </div>
        )}

        {installFailed && error && (
          <p data-update="error" className="mt-3 text-[12.5px] text-danger">
            {error}
          </p>
        )}

        {!busy && (
          <div className="mt-5 flex justify-end gap-2">
            {!mandatory && (
              <Button data-update="later" variant="ghost" onClick={snooze}>
                Depois
              </Button>
            )}
            {mustRestart ? (
              <Button data-update="restart" variant="primary" onClick={() => void restart()}>
                Reiniciar o Quilmo
              </Button>
            ) : (
              <Button data-update="install" variant="primary" onClick={() => void install()}>
                Atualizar agora
              </Button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

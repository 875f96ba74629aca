/**
 * Stand-in for the toast window's page until the phone subsystem's own lands: shows the title and body
 * of its query and sends the answer or the refusal over the host's event bus.
 */
import { useSearchParams } from 'react-router';
import { emit, getCurrentWindow, invoke } from '../core/host/index';
import { Button } from '../core/ui/Button';

export function ToastWindowPage() {
  const [query] = useSearchParams();
  const isCall = query.get('type') === 'call';
  const close = () =>
    void getCurrentWindow()
      .close()
      .catch(() => undefined);
  const answer = async () => {
    await emit('toast-answer').catch(() => undefined);
    await invoke('show_main_window').catch(() => undefined);
    close();
  };
  const reject = async () => {
    await emit('toast-reject').catch(() => undefined);
    close();
  };
  return (
    <div className="flex h-screen flex-col gap-2 p-3 text-fg" data-testid="toast-window">
      <div className="truncate text-[13px] font-semibold">{query.get('title') ?? ''}</div>
      <div className="line-clamp-3 text-[12.5px] text-fg-2">{query.get('body') ?? ''}</div>
      <div className="mt-auto flex justify-end gap-2">
        {isCall ? (
          <>
            <Button variant="danger" size="sm" onClick={() => void reject()}>
              Recusar
            </Button>
            <Button variant="primary" size="sm" onClick={() => void answer()}>
              Atender
            </Button>
          </>
        ) : (
          <Button variant="secondary" size="sm" onClick={close}>
            Fechar
          </Button>
        )}
      </div>
    </div>
  );
}

import { RefreshCw } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { useUpdaterStore, type UpdateStatus } from '../updater/updaterStore';

export function updateStatusText(status: UpdateStatus, version: string | null, error: string | null): string {
  switch (status) {
    case 'uptodate':
      return 'Você está na versão mais recente.';
    case 'available':
      return `Versão ${version ?? ''} disponível.`;
    case 'error':
      return `Não foi possível verificar (${error || 'erro'}).`;
    case 'downloading':
    case 'installing':
      return 'Atualizando...';
    default:
      return '';
  }
}

/** The updater's state in words, and the manual check. */
export function UpdateRow() {
  const status = useUpdaterStore((s) => s.status);
  const version = useUpdaterStore((s) => s.version);
  const error = useUpdaterStore((s) => s.error);
  const check = useUpdaterStore((s) => s.check);
  const checking = status === 'checking';
  const text = updateStatusText(status, version, error);
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 py-1.5">
      <span className="min-w-0 text-[13px] text-fg-2" data-testid="update-status">
        {text}
      </span>
      <Button
        size="sm"
        loading={checking}
        icon={<RefreshCw size={14} aria-hidden="true" />}
        onClick={() => void check(true)}
      >
        {checking ? 'Verificando...' : 'Verificar atualizações'}
      </Button>
    </div>
  );
}

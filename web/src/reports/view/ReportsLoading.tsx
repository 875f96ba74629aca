/**
 * What the reports page shows while its list loads; on the first visit, while the ready-made reports are
 * created on the server, which takes seconds, it says so.
 */
import { LoaderCircle } from 'lucide-react';

export function ReportsLoading({ seeding }: { seeding: boolean }) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-3 px-6 text-center"
      data-testid="reports-loading"
      role="status"
    >
      <LoaderCircle size={32} className="animate-spin text-primary-500" aria-label="Carregando" />
      <div className="text-[14px] font-medium text-fg">
        {seeding ? 'Criando os relatórios prontos…' : 'Carregando os relatórios…'}
      </div>
      {seeding && (
        <div className="max-w-[420px] text-[12.5px] text-fg-3">
          Na primeira visita, os relatórios de filas, agentes, chamadas e pausas são criados no servidor. Isso
          leva alguns segundos.
        </div>
      )}
    </div>
  );
}

import { LoaderCircle } from 'lucide-react';

export function PageSpinner() {
  return (
    <div className="flex h-full w-full items-center justify-center" role="status" aria-label="Carregando">
      <LoaderCircle size={32} className="animate-spin text-primary-500" aria-hidden="true" />
    </div>
  );
}

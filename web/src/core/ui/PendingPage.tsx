import { Construction } from 'lucide-react';
import { EmptyState } from './EmptyState';

/** What a page shows until its own subsystem is built. */
export function PendingPage({ title }: { title: string }) {
  return (
    <div className="flex h-full items-center justify-center bg-app">
      <EmptyState icon={Construction} title={title} text="Esta tela ainda está em construção." />
    </div>
  );
}

import { BookOpen } from 'lucide-react';
import { cn } from '../core/ui/cn';
import { EmptyState } from '../core/ui/EmptyState';

/** Stand-in until the agent workspace's question panel lands. */
export function KnowledgeAssistant({
  variant = 'column',
  className,
}: {
  variant?: 'page' | 'column';
  className?: string;
}) {
  return (
    <div className={cn('flex h-full items-center justify-center', className)} data-variant={variant}>
      <EmptyState icon={BookOpen} title="Assistente da base de conhecimento" text="Em construção." />
    </div>
  );
}

import { BookOpen } from 'lucide-react';
import { KnowledgeAssistant } from '../../agent/knowledge/KnowledgeAssistant';
import { hasKnowledgeBases, useKnowledgeStore } from '../../agent/knowledge/knowledgeStore';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { PageSpinner } from './PageSpinner';

export function KnowledgePage() {
  const hasBases = useKnowledgeStore(hasKnowledgeBases);
  const loaded = useKnowledgeStore((s) => s.loaded);
  const disabled = useKnowledgeStore((s) => s.disabled);
  const compact = useIsCompact();

  if (hasBases) {
    return (
      <div className={cn('flex h-full min-h-0 flex-col gap-3 bg-app', compact ? 'p-3' : 'p-5')}>
        <div className="flex flex-col gap-0.5">
          <h1 className="text-[18px] font-semibold text-fg">Base de conhecimento</h1>
          <p className="text-[12.5px] text-fg-3">
            Respostas só com o que está nas bases liberadas para você, com as fontes.
          </p>
        </div>
        <div className="min-h-0 flex-1 overflow-hidden rounded-xl border border-line bg-surface">
          <KnowledgeAssistant variant="page" className="h-full" />
        </div>
      </div>
    );
  }
  if (!loaded) return <PageSpinner />;
  return (
    <div className="flex h-full items-center justify-center">
      {disabled ? (
        <EmptyState
          icon={BookOpen}
          title="Base de conhecimento não habilitada"
          text="A empresa não tem a Base de conhecimento habilitada."
        />
      ) : (
        <EmptyState
          icon={BookOpen}
          title="Nenhuma base liberada para você"
          text="O administrador da empresa libera as bases no Portal, por usuário ou para todos os usuários."
        />
      )}
    </div>
  );
}

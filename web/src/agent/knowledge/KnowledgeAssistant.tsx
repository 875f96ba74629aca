/** The knowledge assistant: the choice of bases, the thread and the question box, as a column or a page. */
import { BookOpen, Eraser } from 'lucide-react';
import { useShallow } from 'zustand/react/shallow';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import { KnowledgeAskInput, KnowledgeThread } from './KnowledgeThread';
import { useKnowledgeStore } from './knowledgeStore';
import { kbBaseTooltip } from './knowledgeTexts';

const EMPTY_TEXTS = {
  page: 'Pergunte sobre produtos, regras e serviços da empresa. A resposta vem das bases liberadas para você, com as fontes usadas.',
  column:
    'Pergunte sobre produtos, regras e serviços da empresa durante o atendimento. A resposta vem das bases liberadas para você, com as fontes usadas.',
};

export function KnowledgeBaseChip({
  active,
  dim,
  title,
  onClick,
  label,
}: {
  active: boolean;
  dim: boolean;
  title: string;
  onClick: () => void;
  label: string;
}) {
  return (
    <button
      type="button"
      aria-pressed={active}
      title={title}
      onClick={onClick}
      className={cn(
        'h-7 max-w-[180px] truncate rounded-full border px-3 text-[12px] transition-colors',
        active
          ? 'border-primary-500 bg-selected text-primary-600 dark:text-primary-300'
          : 'border-line bg-surface text-fg-2 hover:bg-hover',
        dim && 'italic',
      )}
    >
      {label}
    </button>
  );
}

export function KnowledgeAssistant({
  variant = 'column',
  className,
}: {
  variant?: 'page' | 'column';
  className?: string;
}) {
  const { bases, selected, thread, busy } = useKnowledgeStore(
    useShallow((s) => ({ bases: s.bases, selected: s.selected, thread: s.thread, busy: s.busy })),
  );
  const { toggleBase, selectAll, ask, clear } = useKnowledgeStore.getState();
  const manyBases = bases.length > 1;
  const chosen = selected ?? bases.map((b) => b.id);

  const chips = manyBases ? (
    <div role="group" aria-label="Bases consultadas" className="flex flex-wrap gap-1.5">
      <KnowledgeBaseChip
        active={selected === null}
        dim={false}
        title="Consultar todas as bases"
        onClick={selectAll}
        label="Todas"
      />
      {bases.map((b) => (
        <KnowledgeBaseChip
          key={b.id}
          active={chosen.includes(b.id)}
          dim={!b.ready}
          title={kbBaseTooltip(b)}
          onClick={() => toggleBase(b.id)}
          label={b.name}
        />
      ))}
    </div>
  ) : null;

  const clearButton = (
    <IconButton
      size={28}
      title="Limpar a conversa"
      aria-label="Limpar a conversa"
      disabled={thread.length === 0 || busy}
      onClick={clear}
    >
      <Eraser size={14} aria-hidden="true" />
    </IconButton>
  );

  const head =
    variant === 'page' ? (
      <div className="flex items-start gap-2 px-3 py-2">
        <div className="min-w-0 flex-1">
          {chips ?? (
            <span className="text-[13px] text-fg-2">
              Base <b className="text-fg">{bases[0]?.name ?? ''}</b>
            </span>
          )}
        </div>
        {clearButton}
      </div>
    ) : (
      <div className="flex flex-col gap-2 border-b border-line px-3 py-2">
        <div className="flex items-center gap-1.5 text-[13px]">
          <BookOpen size={15} className="text-primary-500" aria-hidden="true" />
          <span className="font-semibold text-fg">Base de conhecimento</span>
          {bases.length === 1 ? <span className="truncate text-fg-3">· {bases[0].name}</span> : null}
          <span className="flex-1" />
          {clearButton}
        </div>
        {chips}
      </div>
    );

  return (
    <section
      aria-label="Base de conhecimento"
      data-kb-variant={variant}
      className={cn(
        'flex min-h-0 flex-col bg-surface',
        variant === 'page' && 'mx-auto w-full max-w-[960px]',
        className,
      )}
    >
      {head}
      <KnowledgeThread
        thread={thread}
        manyBases={manyBases}
        emptyText={EMPTY_TEXTS[variant]}
        className="min-h-0 flex-1"
      />
      <KnowledgeAskInput busy={busy} onSend={(text) => void ask(text)} />
    </section>
  );
}

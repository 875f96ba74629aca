/** The AI summary of the call with its checklist: compact in the call UI and the watch panel, full in live assist. */
import { Check, CheckCircle2, Circle, Copy, LoaderCircle, Sparkles } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { useCopied } from '../../core/ui/useCopied';
import type { TranscriptSession } from './transcriptModel';
import { formatIsoClock, summaryCopyText, summaryErrorText } from './callSummary';

export interface CallSummaryPanelProps {
  session: TranscriptSession | null;
  onGenerate: () => void;
  onToggleItem: (index: number) => void;
  className?: string;
  variant?: 'compact' | 'full';
}

export function canGenerateSummary(session: TranscriptSession | null): boolean {
  return (
    !!session &&
    !session.summaryBusy &&
    !session.unavailable &&
    (session.segments.length > 0 || !!session.summary)
  );
}

export function CallSummaryPanel({
  session,
  onGenerate,
  onToggleItem,
  className,
  variant = 'compact',
}: CallSummaryPanelProps) {
  const [copied, copy] = useCopied();
  const summary = session?.summary ?? null;
  const busy = !!session?.summaryBusy;
  const error = session?.summaryError ?? '';
  const canGenerate = canGenerateSummary(session);
  const full = variant === 'full';

  const generate = (
    <Button
      size="sm"
      variant={full ? 'primary' : summary ? 'secondary' : 'soft-primary'}
      icon={busy ? <LoaderCircle size={14} className="animate-spin" /> : <Sparkles size={14} />}
      disabled={!canGenerate}
      title={
        summary
          ? 'Gerar o resumo de novo com a conversa até agora'
          : 'Resumo e pontos da conversa até agora, pela IA da empresa'
      }
      onClick={onGenerate}
      data-summary-generate
    >
      {busy ? 'Gerando…' : summary ? 'Atualizar resumo' : 'Gerar resumo'}
    </Button>
  );

  const items = summary?.items.map((item, index) => {
    const done = item.status === 'done';
    return (
      <li key={`${index}-${item.text}`}>
        <button
          type="button"
          title={done ? 'Marcar como pendente' : 'Marcar como concluído'}
          onClick={() => onToggleItem(index)}
          data-summary-item={item.status}
          className="flex w-full items-start gap-2 rounded-md px-1.5 py-1 text-left text-[13px] hover:bg-surface-2"
        >
          {full ? (
            <span
              className={cn(
                'mt-0.5 flex h-4 w-4 shrink-0 items-center justify-center rounded border',
                done ? 'border-ok bg-ok text-white' : 'border-line',
              )}
            >
              {done ? <Check size={12} aria-hidden="true" /> : null}
            </span>
          ) : done ? (
            <CheckCircle2 size={16} className="mt-0.5 shrink-0 text-ok" aria-hidden="true" />
          ) : (
            <Circle size={16} className="mt-0.5 shrink-0 text-fg-3" aria-hidden="true" />
          )}
          <span className={cn(done && (full ? 'text-fg-3' : 'text-fg-3 line-through'))}>{item.text}</span>
        </button>
      </li>
    );
  });

  const errorLine = error ? (
    <p className="text-[12.5px] text-danger" role="alert" data-summary-error>
      {summaryErrorText(error)}
    </p>
  ) : null;

  if (full) {
    const idleText = busy
      ? 'A IA está lendo a conversa…'
      : canGenerate
        ? 'Clique em "Gerar resumo" para um resumo e os pontos da conversa até agora, pela IA da empresa.'
        : 'O resumo fica disponível quando a conversa começar.';
    return (
      <section
        className={cn('flex min-h-0 flex-col', className)}
        aria-label="Resumo da ligação"
        data-summary-panel="full"
      >
        <header className="flex items-center gap-2 border-b border-line px-3 py-2">
          <Sparkles size={16} className="text-primary-500" aria-hidden="true" />
          <h3 className="flex-1 text-[14px] font-semibold text-fg">Resumo da ligação</h3>
          {generate}
        </header>
        <div className="min-h-0 flex-1 space-y-2 overflow-y-auto px-3 py-2">
          {summary ? (
            <p className="text-[11.5px] text-fg-3">
              Gerado às {formatIsoClock(summary.generatedAt)} · {summary.lines} falas · pela IA da empresa
            </p>
          ) : null}
          {errorLine}
          {!summary && !error ? <p className="py-6 text-center text-[13px] text-fg-3">{idleText}</p> : null}
          {summary ? (
            <>
              <p className="whitespace-pre-wrap text-[13.5px] text-fg" data-summary-text>
                {summary.summary}
              </p>
              <ul className="space-y-0.5">{items}</ul>
            </>
          ) : null}
        </div>
        <footer className="flex items-center gap-3 border-t border-line px-3 py-2">
          <Button
            size="sm"
            variant="secondary"
            icon={copied ? <Check size={14} /> : <Copy size={14} />}
            disabled={!summary}
            onClick={() => copy(summaryCopyText(session))}
          >
            {copied ? 'Copiado' : 'Copiar resumo'}
          </Button>
          <span className="text-[11.5px] text-fg-3">
            Clique num item para marcar como concluído ou pendente
          </span>
        </footer>
      </section>
    );
  }

  return (
    <section
      className={cn('flex min-h-0 flex-col', className)}
      aria-label="Resumo"
      data-summary-panel="compact"
    >
      <header className="flex items-center gap-1.5 px-2 py-1.5">
        <Sparkles size={14} className="text-primary-500" aria-hidden="true" />
        <span className="text-[12.5px] font-semibold text-fg">Resumo</span>
        {summary ? (
          <span className="text-[12px] text-fg-3">· {formatIsoClock(summary.generatedAt)}</span>
        ) : null}
        <span className="flex-1" />
        {summary ? (
          <IconButton
            size={26}
            tone={copied ? 'success' : 'default'}
            title={copied ? 'Copiado' : 'Copiar o resumo'}
            aria-label={copied ? 'Copiado' : 'Copiar o resumo'}
            onClick={() => copy(summaryCopyText(session))}
          >
            {copied ? <Check size={14} aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />}
          </IconButton>
        ) : null}
        {generate}
      </header>
      <div className="min-h-0 flex-1 space-y-1.5 overflow-y-auto px-2 pb-2">
        {errorLine}
        {!summary && !error ? (
          <p className="text-[12.5px] text-fg-3">
            {busy
              ? 'A IA está lendo a conversa…'
              : 'Resumo e pontos da conversa até agora, pela IA da empresa.'}
          </p>
        ) : null}
        {summary ? (
          <>
            <p className="whitespace-pre-wrap text-[13px] text-fg" data-summary-text>
              {summary.summary}
            </p>
            <ul>{items}</ul>
          </>
        ) : null}
      </div>
    </section>
  );
}

/** The question-and-answer thread: bubbles, answers with their sources, and the question box. */
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { AlertCircle, AlertTriangle, BookOpen, Check, Copy, Loader2, SendHorizontal } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import { useCopied } from '../../core/ui/useCopied';
import { KB_QUESTION_MAX, type KnowledgeSource, type ThreadEntry } from './knowledgeModel';
import {
  answerCopyText,
  entryClock,
  formatSourcePages,
  kbErrorText,
  openableSourceUrl,
  sourceLabel,
} from './knowledgeTexts';

export const KB_INPUT_MIN_HEIGHT = 36;
export const KB_INPUT_MAX_HEIGHT = 104;
const STICK_PX = 24;
const COUNTER_FROM = 800;

export function KnowledgeSourceRef({ source, withBase }: { source: KnowledgeSource; withBase: boolean }) {
  const label = sourceLabel(source);
  const url = openableSourceUrl(source);
  const pages = formatSourcePages(source);
  return (
    <span className="text-[12px] text-fg-2" data-source>
      {withBase && source.base_name ? <span className="text-fg-3">{source.base_name} › </span> : null}
      {url ? (
        <button
          type="button"
          className="text-primary-600 underline-offset-2 hover:underline dark:text-primary-300"
          title={url}
          // The new page gets no handle on this window.
          onClick={() => window.open(url, '_blank', 'noopener,noreferrer')}
        >
          {label}
        </button>
      ) : (
        <span>{label}</span>
      )}
      {pages ? <span className="text-fg-3"> · {pages}</span> : null}
    </span>
  );
}

export function KnowledgeQuestionBubble({ entry }: { entry: ThreadEntry }) {
  const clock = entryClock(entry.at);
  return (
    <div className="flex justify-end" data-kb-question>
      <div className="max-w-[85%] rounded-lg bg-selected px-3 py-2 text-[13px]">
        <div className="text-[11.5px] text-fg-3">Você{clock ? ` · ${clock}` : ''}</div>
        <div className="whitespace-pre-wrap break-words text-fg">{entry.text}</div>
      </div>
    </div>
  );
}

export function KnowledgeAnswerBubble({ entry, manyBases }: { entry: ThreadEntry; manyBases: boolean }) {
  const [copied, copy] = useCopied();
  if (entry.pending) {
    return (
      <div className="flex justify-start" data-kb-answer="pending">
        <div className="flex max-w-[85%] items-center gap-2 rounded-lg bg-surface-2 px-3 py-2 text-[13px] italic text-fg-2">
          <Loader2 size={14} className="animate-spin" aria-hidden="true" />
          Consultando a base…
        </div>
      </div>
    );
  }
  if (entry.error) {
    return (
      <div className="flex justify-start" data-kb-answer="error">
        <div
          role="alert"
          className="flex max-w-[85%] items-start gap-2 rounded-lg bg-danger-soft px-3 py-2 text-[13px] text-danger"
        >
          <AlertCircle size={14} className="mt-0.5 shrink-0" aria-hidden="true" />
          {kbErrorText(entry.error)}
        </div>
      </div>
    );
  }
  const found = entry.found === true;
  const sources = entry.sources ?? [];
  const clock = entryClock(entry.at);
  const title = copied ? 'Copiada' : 'Copiar a resposta';
  return (
    <div className="flex justify-start" data-kb-answer={found ? 'found' : 'not-found'}>
      <div
        className={cn(
          'max-w-[85%] rounded-lg px-3 py-2 text-[13px]',
          found ? 'border border-line bg-surface' : 'bg-warn-soft',
        )}
      >
        <div className="flex items-center gap-1 text-[11.5px] text-fg-3">
          {found ? (
            <span>Base de conhecimento</span>
          ) : (
            <span className="flex items-center gap-1 text-warn">
              <AlertTriangle size={12} aria-hidden="true" />
              Não encontrado nas bases
            </span>
          )}
          {clock ? <span>· {clock}</span> : null}
          <span className="flex-1" />
          <IconButton
            size={22}
            tone={copied ? 'success' : 'default'}
            title={title}
            aria-label={title}
            disabled={entry.text === ''}
            onClick={() => copy(answerCopyText(entry.text, sources, manyBases))}
          >
            {copied ? <Check size={12} aria-hidden="true" /> : <Copy size={12} aria-hidden="true" />}
          </IconButton>
        </div>
        <div className="whitespace-pre-wrap break-words text-fg">{entry.text}</div>
        {sources.length > 0 ? (
          <div className="mt-2 flex flex-wrap items-baseline gap-x-2 gap-y-1 border-t border-line pt-1.5">
            <span className="text-[12px] font-medium text-fg-2">Fontes:</span>
            {sources.map((s, i) => (
              <KnowledgeSourceRef key={`${String(s.source_id)}-${i}`} source={s} withBase={manyBases} />
            ))}
          </div>
        ) : null}
      </div>
    </div>
  );
}

export function KnowledgeThread({
  thread,
  manyBases,
  emptyText,
  className,
}: {
  thread: ThreadEntry[];
  manyBases: boolean;
  emptyText: string;
  className?: string;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [stick, setStick] = useState(true);
  const last = thread[thread.length - 1];
  const lastKey = last ? `${last.id}:${last.pending ? 'p' : 'd'}` : '';

  useLayoutEffect(() => {
    const el = ref.current;
    if (el && stick) el.scrollTop = el.scrollHeight;
  }, [lastKey, stick]);

  if (thread.length === 0) {
    return (
      <div className={cn('flex flex-col items-center justify-center gap-2 p-6 text-center', className)}>
        <BookOpen size={28} strokeWidth={1.5} className="text-line-strong" aria-hidden="true" />
        <p className="max-w-[340px] text-[12.5px] text-fg-3">{emptyText}</p>
      </div>
    );
  }
  return (
    <div
      ref={ref}
      className={cn('flex flex-col gap-2 overflow-y-auto p-3', className)}
      aria-live="polite"
      data-kb-thread
      onScroll={(e) => {
        const el = e.currentTarget;
        setStick(el.scrollHeight - el.scrollTop - el.clientHeight < STICK_PX);
      }}
    >
      {thread.map((entry) =>
        entry.role === 'user' ? (
          <KnowledgeQuestionBubble key={entry.id} entry={entry} />
        ) : (
          <KnowledgeAnswerBubble key={entry.id} entry={entry} manyBases={manyBases} />
        ),
      )}
    </div>
  );
}

export function KnowledgeAskInput({ busy, onSend }: { busy: boolean; onSend: (text: string) => void }) {
  const [text, setText] = useState('');
  const area = useRef<HTMLTextAreaElement>(null);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(KB_INPUT_MAX_HEIGHT, Math.max(KB_INPUT_MIN_HEIGHT, el.scrollHeight))}px`;
  }, [text]);

  useEffect(() => {
    if (!busy) area.current?.focus();
  }, [busy]);

  const send = () => {
    const trimmed = text.trim();
    if (!trimmed || busy) return;
    setText('');
    onSend(trimmed);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };

  return (
    <div className="border-t border-line p-3">
      <div className="flex items-end gap-2">
        <textarea
          ref={area}
          rows={1}
          value={text}
          maxLength={KB_QUESTION_MAX}
          disabled={busy}
          aria-label="Pergunta à base de conhecimento"
          placeholder={busy ? 'Aguardando a resposta…' : 'Pergunte à base de conhecimento…'}
          className="min-w-0 flex-1 resize-none rounded-lg border border-line bg-surface px-3 py-2 text-[13px] leading-[18px] text-fg outline-none placeholder:text-fg-3 focus:border-primary-500 disabled:opacity-60"
          style={{ minHeight: KB_INPUT_MIN_HEIGHT, maxHeight: KB_INPUT_MAX_HEIGHT }}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <IconButton
          size={36}
          tone="primary"
          title="Enviar (Enter)"
          aria-label="Enviar (Enter)"
          disabled={busy || text.trim() === ''}
          onClick={send}
        >
          <SendHorizontal size={16} aria-hidden="true" />
        </IconButton>
      </div>
      <div className="mt-1 flex text-[11.5px] text-fg-3">
        <span>Enter envia · Shift+Enter quebra a linha</span>
        <span className="flex-1" />
        {text.length >= COUNTER_FROM ? (
          <span data-kb-counter>
            {text.length}/{KB_QUESTION_MAX}
          </span>
        ) : null}
      </div>
    </div>
  );
}

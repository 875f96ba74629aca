/**
 * The shown session's tags, and for the current session the catalogue to add or remove them from. A past
 * session's tags are read-only.
 */
import { Plus, Tag, X } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import type { ChatTag } from '../../session/records/chat';
import { CheckBox } from '../composer/CheckBox';
import { SectionTitle } from './detailsParts';

export function TagsSection({
  tags,
  editable,
  catalog,
  busy,
  pickerOpen,
  onTogglePicker,
  onToggle,
}: {
  tags: ChatTag[];
  editable: boolean;
  catalog?: ChatTag[];
  busy: boolean;
  pickerOpen: boolean;
  onTogglePicker: () => void;
  onToggle: (tag: ChatTag) => void;
}) {
  return (
    <section className="border-b border-line px-4 py-3" aria-label="Etiquetas">
      <SectionTitle>Etiquetas{tags.length > 0 ? ` (${tags.length})` : ''}</SectionTitle>
      <div className="flex flex-wrap gap-1.5">
        {tags.map((t) => (
          <span
            key={t.id}
            className="inline-flex h-6 items-center gap-1 rounded-full border px-2 text-[11.5px] font-medium"
            style={{
              color: t.color,
              borderColor: t.color,
              background: t.color ? `${t.color}1a` : undefined,
            }}
          >
            <Tag size={11} aria-hidden="true" />
            {t.name}
            {editable && (
              <button
                type="button"
                title="Remover etiqueta"
                aria-label={`Remover etiqueta ${t.name}`}
                disabled={busy}
                onClick={() => onToggle(t)}
                className="rounded-full p-0.5 hover:bg-hover disabled:opacity-50"
              >
                <X size={10} aria-hidden="true" />
              </button>
            )}
          </span>
        ))}
        {tags.length === 0 && !editable && <span className="text-[12px] text-fg-3">Sem etiquetas</span>}
        {editable && catalog && (
          <button
            type="button"
            aria-pressed={pickerOpen}
            onClick={onTogglePicker}
            className={cn(
              'inline-flex h-6 items-center gap-1 rounded-full border border-dashed px-2 text-[11.5px]',
              pickerOpen ? 'border-primary-400 bg-selected text-primary-600' : 'border-line-strong text-fg-2',
            )}
          >
            <Plus size={11} aria-hidden="true" />
            Etiqueta
          </button>
        )}
      </div>
      {editable && catalog && pickerOpen && (
        <div
          className="mt-2 max-h-[176px] overflow-y-auto rounded-lg border border-line p-1"
          role="listbox"
          aria-label="Catálogo de etiquetas"
        >
          {catalog.length === 0 ? (
            <div className="px-2 py-1.5 text-[12px] text-fg-3">
              Nenhuma etiqueta cadastrada em Canais de Mensagens › Etiquetas
            </div>
          ) : (
            catalog.map((t) => {
              const on = tags.some((x) => x.id === t.id);
              return (
                <button
                  key={t.id}
                  type="button"
                  role="option"
                  aria-selected={on}
                  disabled={busy}
                  onClick={() => onToggle(t)}
                  className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[12.5px] text-fg hover:bg-hover disabled:opacity-60"
                >
                  <CheckBox on={on} />
                  <span
                    className="h-2.5 w-2.5 rounded-full"
                    style={{ background: t.color }}
                    aria-hidden="true"
                  />
                  {t.name}
                </button>
              );
            })
          )}
        </div>
      )}
    </section>
  );
}

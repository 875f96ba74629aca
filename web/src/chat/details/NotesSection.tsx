/** The session's internal notes, which the customer never sees, and the field that adds one. */
import { StickyNote } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { formatDayTime } from '../model/dates';
import type { SessionNote } from '../page/useSessionActions';
import { SectionTitle } from './detailsParts';

export function NotesSection({
  notes,
  loading,
  canAdd,
  text,
  onText,
  busy,
  onAdd,
}: {
  notes: SessionNote[];
  loading?: boolean;
  canAdd: boolean;
  text: string;
  onText: (text: string) => void;
  busy: boolean;
  onAdd: () => void;
}) {
  return (
    <section className="border-b border-line px-4 py-3" aria-label="Notas">
      <SectionTitle>Notas{notes.length > 0 ? ` (${notes.length})` : ''}</SectionTitle>
      {loading && notes.length === 0 ? (
        <div className="text-[12px] text-fg-3">Carregando...</div>
      ) : notes.length === 0 ? (
        <div className="text-[12px] text-fg-3">Nenhuma nota · o cliente nunca vê as notas</div>
      ) : (
        <ul className="flex flex-col gap-2">
          {notes.map((n) => (
            <li key={n.id} className="flex gap-2 rounded-lg bg-surface-2 px-2.5 py-2">
              <StickyNote size={13} className="mt-0.5 shrink-0 text-fg-3" aria-hidden="true" />
              <div className="min-w-0">
                <div className="whitespace-pre-wrap break-words text-[12.5px] text-fg">{n.note}</div>
                <div className="mt-0.5 text-[11px] text-fg-3">
                  {n.author_name ? `${n.author_name} · ` : ''}
                  {formatDayTime(n.created_at)}
                </div>
              </div>
            </li>
          ))}
        </ul>
      )}
      {canAdd && (
        <div className="mt-2 flex flex-col gap-1.5">
          <textarea
            rows={2}
            value={text}
            onChange={(e) => onText(e.target.value)}
            placeholder="Escrever nota interna…"
            aria-label="Escrever nota interna"
            className="resize-none rounded-md border border-line bg-surface px-2.5 py-1.5 text-[12.5px] text-fg outline-none focus:border-primary-400"
          />
          <Button size="sm" className="self-end" loading={busy} disabled={!text.trim()} onClick={onAdd}>
            Adicionar nota
          </Button>
        </div>
      )}
    </section>
  );
}

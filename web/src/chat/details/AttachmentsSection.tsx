/** The files of the conversation's loaded messages, newest first, a few at a time, each saved where the user picks. */
import { useMemo } from 'react';
import { Download } from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import type { ChatAttachment, ChatMessage } from '../../session/records/chat';
import { saveAttachment } from '../composer/attachments/attachmentFiles';
import { formatDayTime, formatFileSize } from '../model/dates';
import { attachmentIcon, SectionTitle, ShowMoreBar, useShownCount } from './detailsParts';

interface AttachmentRow {
  attachment: ChatAttachment;
  at: string;
}

export function AttachmentsSection({
  conversationId,
  messages,
}: {
  conversationId: number;
  messages: ChatMessage[];
}) {
  // Attachments, newest first
  const attachments = useMemo(() => {
    const rows: AttachmentRow[] = [];
    for (const m of messages)
      for (const a of m.attachments ?? []) rows.push({ attachment: a, at: m.created_at });
    return rows.reverse();
  }, [messages]);
  const [attachmentsCounter, setAttachmentsCounter] = useShownCount(conversationId);
  const attachmentRows = Math.min(attachments.length, attachmentsCounter);

  return (
    <section className="px-4 py-3" aria-label="Anexos">
      <SectionTitle>Anexos{attachments.length > 0 ? ` (${attachments.length})` : ''}</SectionTitle>
      {attachments.length === 0 ? (
        <div className="text-[12px] text-fg-3">Nenhum anexo nesta conversa</div>
      ) : (
        <ul className="flex flex-col gap-1">
          {attachments.slice(0, attachmentRows).map(({ attachment, at }) => (
            <li key={attachment.id} className="flex items-center gap-2 py-1">
              <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-md bg-surface-2 text-fg-2">
                {attachmentIcon(attachment)}
              </span>
              <span className="min-w-0 flex-1">
                <span className="block truncate text-[12.5px] text-fg">{attachment.file_name}</span>
                <span className="block text-[11px] text-fg-3">
                  {formatFileSize(attachment.file_size)} · {formatDayTime(at)}
                </span>
              </span>
              <IconButton
                size={26}
                title="Salvar como…"
                aria-label={`Salvar ${attachment.file_name}`}
                onClick={() => void saveAttachment(conversationId, attachment.id, attachment.file_name)}
              >
                <Download size={13} aria-hidden="true" />
              </IconButton>
            </li>
          ))}
        </ul>
      )}
      <ShowMoreBar
        shown={attachmentRows}
        opened={attachmentsCounter}
        total={attachments.length}
        onChange={setAttachmentsCounter}
      />
    </section>
  );
}

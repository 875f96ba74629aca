import { useState } from 'react';
import { Star, StarOff } from 'lucide-react';
import { IconButton } from '../../../core/ui/IconButton';
import type { ChatConversation } from '../../../session/records/chat';
import { useSessionStore } from '../../../session/sessionStore';
import {
  DETAILS_LIST_INITIAL,
  DETAILS_LIST_STEP,
  SectionTitle,
  ShowMoreBar,
} from '../../details/detailsParts';
import { formatDayTime } from '../../model/dates';
import { messagePreviewText, senderLabel, toReplyPreview } from '../../model/previews';
import { useStarredMessages } from './useStarredMessages';

/** "Favoritas" of the details panel: the conversation's starred messages, newest first. */
export function StarredSection(props: {
  conversation: ChatConversation;
  onOpenMessage?: (messageId: number) => void;
}) {
  const { conversation } = props;
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const starred = useStarredMessages(conversation.id, true);
  const [counter, setCounter] = useState(DETAILS_LIST_INITIAL);
  const rows = Math.min(counter, starred.items.length);
  const count = starred.items.length;
  return (
    <section className="px-4 py-3" aria-label="Favoritas">
      <SectionTitle>Favoritas{count > 0 ? ` (${count}${starred.hasMore ? '+' : ''})` : ''}</SectionTitle>
      {starred.loading && count === 0 ? (
        <div className="text-[12px] text-fg-3">Carregando…</div>
      ) : count === 0 ? (
        <div className="text-[12px] text-fg-3">Nenhuma mensagem favorita nesta conversa</div>
      ) : (
        <ul className="flex flex-col gap-1">
          {starred.items.slice(0, rows).map(({ message }) => {
            const preview = toReplyPreview(message);
            return (
              <li key={message.id} className="flex items-start gap-1" data-starred-id={message.id}>
                <button
                  type="button"
                  title="Ir para a mensagem"
                  onClick={() => props.onOpenMessage?.(message.id)}
                  className="min-w-0 flex-1 rounded-md px-1.5 py-1 text-left hover:bg-hover"
                >
                  <span className="flex items-center gap-1 text-[11.5px] text-fg-3">
                    <Star size={11} fill="currentColor" className="shrink-0 text-warn" aria-hidden="true" />
                    <span className="truncate">
                      {senderLabel(preview, sipExtension, conversation.name)} ·{' '}
                      {formatDayTime(message.created_at)}
                    </span>
                  </span>
                  <span className="line-clamp-2 text-[12.5px] text-fg">{messagePreviewText(preview)}</span>
                </button>
                <IconButton
                  size={26}
                  title="Tirar das favoritas"
                  aria-label="Tirar das favoritas"
                  onClick={() => starred.unstar(message.id)}
                >
                  <StarOff size={13} aria-hidden="true" />
                </IconButton>
              </li>
            );
          })}
        </ul>
      )}
      <ShowMoreBar shown={rows} opened={counter} total={count} onChange={setCounter} />
      {starred.hasMore && rows >= count && (
        <button
          type="button"
          className="mt-1 text-[11.5px] font-medium text-primary-600 hover:underline dark:text-primary-300"
          onClick={() => {
            setCounter(count + DETAILS_LIST_STEP);
            starred.loadMore();
          }}
        >
          Carregar mais favoritas
        </button>
      )}
    </section>
  );
}

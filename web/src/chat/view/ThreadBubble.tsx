/**
 * One message of the thread as the view draws it: its actions worked out from the view's context, and its
 * bubble drawn again only when one of its own inputs changed.
 */
import { memo } from 'react';
import type { ChatConversation, ChatMessage } from '../../session/records/chat';
import { isOwnMessage } from '../model/channels';
import { messageActions } from '../model/messageRules';
import { MessageBubble, type MessageBubbleHandlers } from './MessageBubble';

/** Works out one bubble's inputs; memoised, so a render of the view touches only rows whose inputs changed. */
export const Bubble = memo(function Bubble({
  message,
  context,
  conversation,
  sipExtension,
  highlighted,
  menuOpen,
  compact,
  handlers,
}: {
  message: ChatMessage;
  context: Parameters<typeof messageActions>[1];
  conversation: ChatConversation;
  sipExtension: string;
  highlighted: boolean;
  menuOpen: boolean;
  compact: boolean;
  handlers: MessageBubbleHandlers;
}) {
  const actions = messageActions(message, context);
  return (
    <MessageBubble
      msg={message}
      channel={context.channel}
      isGroup={conversation.type === 'group'}
      conversationName={conversation.name}
      mine={isOwnMessage(message, sipExtension)}
      sipExtension={sipExtension}
      highlighted={highlighted}
      canReply={context.lock === null && message.id > 0 && !message.deleted}
      hasMenu={actions.length > 0}
      reactable={actions.includes('react')}
      menuOpen={menuOpen}
      compact={compact}
      on={handlers}
    />
  );
});

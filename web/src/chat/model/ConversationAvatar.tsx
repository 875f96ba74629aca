import { Globe, Users } from 'lucide-react';
import { Avatar } from '../../core/ui/Avatar';
import { cn } from '../../core/ui/cn';
import type { PresenceState } from '../../core/ui/presence';
import { CHAT_CHANNEL_LABELS, conversationChannel } from './channels';
import type { ChatChannel, ChatConversation } from '../../session/records/chat';

const CHANNEL_TINTS: Record<ChatChannel, string | undefined> = {
  internal: undefined,
  whatsapp: 'bg-emerald-100 text-emerald-700 dark:bg-emerald-900/60 dark:text-emerald-200',
  webchat: 'bg-sky-100 text-sky-700 dark:bg-sky-900/60 dark:text-sky-200',
  sms: 'bg-violet-100 text-violet-700 dark:bg-violet-900/60 dark:text-violet-200',
};

const MARK_BACKGROUNDS: Record<Exclude<ChatChannel, 'internal'>, string> = {
  whatsapp: 'bg-[#25D366]',
  webchat: 'bg-sky-500',
  sms: 'bg-violet-500',
};

export interface ConversationAvatarProps {
  conversation: Pick<ChatConversation, 'name' | 'type' | 'channel_type'>;
  size?: number;
  presence?: PresenceState;
  className?: string;
}

export function ConversationAvatar({
  conversation,
  size = 40,
  presence,
  className,
}: ConversationAvatarProps) {
  const channel = conversationChannel(conversation);
  if (conversation.type === 'group') {
    return (
      <Avatar
        name={conversation.name}
        size={size}
        className={cn(
          'bg-primary-50 text-primary-600 dark:bg-primary-900/60 dark:text-primary-200',
          className,
        )}
        icon={<Users size={Math.round(size * 0.45)} className="rounded" aria-hidden />}
      />
    );
  }
  const avatar = (
    <Avatar
      name={conversation.name}
      size={size}
      presence={presence}
      className={cn(CHANNEL_TINTS[channel], channel === 'internal' && className)}
    />
  );
  if (channel === 'internal') return avatar;
  const diameter = Math.min(22, Math.max(14, Math.round(size * 0.4)));
  return (
    <span className={cn('relative inline-flex shrink-0', className)} style={{ width: size, height: size }}>
      {avatar}
      <span
        title={CHAT_CHANNEL_LABELS[channel]}
        data-channel-mark={channel}
        className={cn(
          'absolute -bottom-0.5 -right-0.5 inline-flex items-center justify-center rounded-full font-bold leading-none text-white ring-2 ring-surface',
          MARK_BACKGROUNDS[channel],
        )}
        style={{ width: diameter, height: diameter, fontSize: Math.round(diameter * 0.56) }}
      >
        {channel === 'whatsapp' && 'W'}
        {channel === 'webchat' && <Globe size={Math.round(diameter * 0.62)} aria-hidden />}
        {channel === 'sms' && 'S'}
      </span>
    </span>
  );
}

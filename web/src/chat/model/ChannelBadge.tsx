import { Chip, type ChipTone } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { CHAT_CHANNEL_LABELS, normalizeChannel } from './channels';

const TONES: Record<string, ChipTone> = { whatsapp: 'ok', webchat: 'info', internal: 'neutral' };

export function ChannelBadge({
  channel,
  className,
}: {
  channel: string | null | undefined;
  className?: string;
}) {
  const normal = normalizeChannel(channel);
  const violet =
    normal === 'sms' && 'bg-violet-100 text-violet-700 dark:bg-violet-900/60 dark:text-violet-200';
  return (
    <Chip tone={TONES[normal] ?? 'neutral'} className={cn(violet, className)}>
      {CHAT_CHANNEL_LABELS[normal]}
    </Chip>
  );
}

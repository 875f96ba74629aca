import { visibleMessageText } from './messageRules';
import type { ChatMessage, ReplyPreview } from '../../session/records/chat';

export const MEDIA_TYPE_LABELS: Record<string, string> = {
  image: 'Foto',
  audio: 'Áudio',
  video: 'Vídeo',
  document: 'Documento',
  sticker: 'Figurinha',
};

export function isImageMime(mime: string | null | undefined): boolean {
  return !!mime && mime.startsWith('image/');
}

export function isAudioMime(mime: string | null | undefined): boolean {
  return !!mime && mime.startsWith('audio/');
}

export function isVideoMime(mime: string | null | undefined): boolean {
  return !!mime && mime.startsWith('video/');
}

/** The media label of a message; empty for a plain text message. */
export function mediaLabel(type: string | null | undefined, mime?: string | null): string {
  if (type && Object.prototype.hasOwnProperty.call(MEDIA_TYPE_LABELS, type)) return MEDIA_TYPE_LABELS[type];
  if (!mime) return '';
  if (isImageMime(mime)) return 'Foto';
  if (isAudioMime(mime)) return 'Áudio';
  if (isVideoMime(mime)) return 'Vídeo';
  return 'Documento';
}

const FILE_NAME = /^[^\s/\\]+\.[A-Za-z0-9]{2,5}$/;

/** One word with a short extension, such as foto.JPG. */
export function looksLikeFileName(text: string | null | undefined): boolean {
  return FILE_NAME.test((text ?? '').trim());
}

// The messaging provider's media ids, and the voice recorder's own names.
const PROVIDER_MEDIA_NAME = /^(\d+_)?wamid\./i;
const VOICE_NOTE_NAME = /^audio-\d{8}-\d{6}\.[A-Za-z0-9]+$/i;

export function isGeneratedMediaName(name: string | null | undefined): boolean {
  const text = name ?? '';
  return PROVIDER_MEDIA_NAME.test(text) || VOICE_NOTE_NAME.test(text);
}

/** For example "Foto · na praia"; the label alone when the content is empty or only a file name. */
export function mediaPreviewText(
  type: string | null | undefined,
  content: string,
  mime?: string | null,
): string {
  const label = mediaLabel(type, mime);
  if (!label) return content;
  if (content === '' || looksLikeFileName(content)) return label;
  return `${label} · ${content}`;
}

type Previewable = Pick<ChatMessage, 'message_type' | 'deleted'> & {
  content?: string;
  mime_type?: string | null;
};

/** One line for a message or a quoted message. */
export function messagePreviewText(message: Previewable | ReplyPreview): string {
  if (message.deleted) return 'Mensagem apagada';
  return mediaPreviewText(message.message_type, message.content ?? '', message.mime_type) || 'Mensagem';
}

export function toReplyPreview(message: ChatMessage): ReplyPreview {
  return {
    id: message.id,
    sender_kind: message.sender_kind,
    sender_name: message.sender_name,
    sender_ext_number: message.sender_ext_number,
    content: visibleMessageText(message),
    message_type: message.message_type,
    mime_type: message.attachments?.[0]?.mime_type,
  };
}

type Sender = Pick<ReplyPreview, 'sender_kind' | 'sender_name' | 'sender_ext_number'> & { is_bot?: boolean };

/** Who wrote a message, as its bubble or quote names them. */
export function senderLabel(
  message: Sender,
  mySipExtension: string | null | undefined,
  conversationName?: string | null,
): string {
  if (message.sender_ext_number && message.sender_ext_number === mySipExtension) return 'Você';
  if (message.sender_kind === 'bot' || message.is_bot) return message.sender_name || 'Assistente';
  if (message.sender_kind === 'customer') return conversationName || message.sender_name || 'Cliente';
  return message.sender_name || conversationName || 'Mensagem';
}

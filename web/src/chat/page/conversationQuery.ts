// How the conversation list filters and labels its rows: folded text, Brazilian phone numbers with and
// without the ninth digit, the preview line.
import type { ChatConversation, ChatMessage } from '../../session/records/chat';
import { mediaPreviewText } from '../model/previews';

/** Canonical decomposition without diacritic marks, lower case: "Ação" and "acao" compare equal. */
export function foldText(text: string | null | undefined): string {
  return (text ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

export function looksLikePhoneQuery(text: string): boolean {
  return /^[\d\s()+.-]+$/.test(text) && /\d/.test(text);
}

/** The stored digits and, for a Brazilian mobile, the same number with or without its ninth digit. */
export function phoneVariants(digits: string): string[] {
  const variants = [digits];
  if (!digits.startsWith('55')) return variants;
  const area = digits.slice(2, 4);
  const subscriber = digits.slice(4);
  if (digits.length === 12 && /^[6-9]/.test(subscriber)) variants.push(`55${area}9${subscriber}`);
  if (digits.length === 13 && subscriber.startsWith('9')) variants.push(`55${area}${subscriber.slice(1)}`);
  return variants;
}

export function phoneMatches(digits: string, query: string): boolean {
  const wanted = query.replace(/\D/g, '').replace(/^0+/, '');
  if (!digits || !wanted) return false;
  return phoneVariants(digits).some((v) => v.includes(wanted));
}

export function externalPhoneDigits(conversation: Pick<ChatConversation, 'metadata'>): string {
  return (conversation.metadata?.external_phone ?? '').replace(/\D/g, '');
}

export function matchesConversationQuery(conversation: ChatConversation, query: string): boolean {
  const trimmed = query.trim();
  if (trimmed === '') return true;
  const folded = foldText(trimmed);
  if (foldText(conversation.name).includes(folded)) return true;
  if (foldText(conversation.metadata?.external_name).includes(folded)) return true;
  if ((conversation.participant_ext_number ?? '').includes(trimmed)) return true;
  return looksLikePhoneQuery(trimmed) && phoneMatches(externalPhoneDigits(conversation), trimmed);
}

/** "+55 11 91234-5678" for a Brazilian number, "+" and the digits otherwise, empty without digits. */
export function formatExternalPhone(phone: string | null | undefined): string {
  const digits = (phone ?? '').replace(/\D/g, '');
  if (!digits) return '';
  if (digits.startsWith('55') && (digits.length === 12 || digits.length === 13)) {
    const area = digits.slice(2, 4);
    const subscriber = digits.slice(4);
    return `+55 ${area} ${subscriber.slice(0, -4)}-${subscriber.slice(-4)}`;
  }
  return `+${digits}`;
}

/** The second line of a row. */
export function lastMessagePreview(
  conversation: ChatConversation,
  cached: readonly ChatMessage[] | undefined,
  sipExtension: string,
  userName: string,
): string {
  const last = conversation.last_message;
  if (!last) return 'Sem mensagens';
  const copy = cached?.find((m) => m.id === last.id);
  const own = copy
    ? Boolean(sipExtension) && copy.sender_ext_number === sipExtension
    : last.sender_name === 'Eu' || (userName !== '' && last.sender_name === userName);
  const type = last.message_type || copy?.message_type || 'text';
  const text = mediaPreviewText(type, last.content ?? '', copy?.attachments?.[0]?.mime_type) || 'Anexo';
  if (own) return `Você: ${text}`;
  return last.sender_name ? `${last.sender_name}: ${text}` : text;
}

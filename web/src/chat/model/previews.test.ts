import { describe, expect, it } from 'vitest';
import {
  isGeneratedMediaName,
  looksLikeFileName,
  mediaLabel,
  mediaPreviewText,
  messagePreviewText,
  senderLabel,
  toReplyPreview,
} from './previews';
import { mergeSearchResults } from './search';
import type { ChatMessage } from '../../session/records/chat';

const msg = (extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id: 5,
  conversation_id: 1,
  content: '',
  message_type: 'text',
  created_at: '2026-03-10T12:00:00Z',
  ...extra,
});

describe('media labels and previews', () => {
  it.each([
    ['image', undefined, 'Foto'],
    ['sticker', 'image/webp', 'Figurinha'],
    ['audio', undefined, 'Áudio'],
    ['text', 'video/mp4', 'Vídeo'],
    [undefined, 'application/pdf', 'Documento'],
    [undefined, 'audio/ogg', 'Áudio'],
    ['text', undefined, ''],
    ['constructor', undefined, ''],
  ])('mediaLabel(%s, %s) is "%s"', (type, mime, label) => {
    expect(mediaLabel(type, mime)).toBe(label);
  });

  it.each([
    ['image', 'IMG_2024.jpeg', undefined, 'Foto'],
    ['image', 'na praia', undefined, 'Foto · na praia'],
    ['document', '', undefined, 'Documento'],
    ['text', 'foto.JPG', undefined, 'foto.JPG'],
    ['text', 'bom dia', 'application/pdf', 'Documento · bom dia'],
  ])('mediaPreviewText(%s, "%s")', (type, content, mime, text) => {
    expect(mediaPreviewText(type, content, mime)).toBe(text);
  });

  it.each([
    ['foto.JPG', true],
    ['  relatorio.pdf ', true],
    ['arquivo.tar.gz', true],
    ['pasta/foto.jpg', false],
    ['pasta\\foto.jpg', false],
    ['minha foto.jpg', false],
    ['foto.j', false],
    ['foto.backup', false],
    ['.jpg', false],
    ['sem ponto', false],
  ])('looksLikeFileName(%s) is %s', (text, yes) => {
    expect(looksLikeFileName(text)).toBe(yes);
  });

  it.each([
    ['wamid.HBgLNTUxMTk5.jpg', true],
    ['WAMID.abc', true],
    ['1712_wamid.abc.ogg', true],
    ['x_wamid.abc', false],
    ['audio-20260310-142501.webm', true],
    ['AUDIO-20260310-142501.WEBM', true],
    ['Audio-20260310-142501.ogg', true],
    ['audio-2026031-142501.webm', false],
    ['audio-20260310-142501', false],
    ['ferias.jpg', false],
  ])('isGeneratedMediaName(%s) is %s', (name, yes) => {
    expect(isGeneratedMediaName(name)).toBe(yes);
  });

  it('previews a message or a quote in one line', () => {
    expect(messagePreviewText(msg({ deleted: true, content: 'oi' }))).toBe('Mensagem apagada');
    expect(messagePreviewText(msg({ content: 'oi' }))).toBe('oi');
    expect(messagePreviewText(msg({ message_type: 'image', content: 'na praia' }))).toBe('Foto · na praia');
    expect(messagePreviewText(msg({ message_type: 'template' }))).toBe('Mensagem');
    expect(messagePreviewText({ id: 3, message_type: 'text', mime_type: 'audio/ogg' })).toBe('Áudio');
  });

  it('quotes the visible text and the first attachment type', () => {
    const image = msg({
      message_type: 'image',
      content: 'IMG_1.jpg',
      sender_kind: 'customer',
      sender_name: 'Maria',
      attachments: [{ id: 1, file_name: 'IMG_1.jpg', mime_type: 'image/jpeg', file_size: 10 }],
    });
    expect(toReplyPreview(image)).toEqual({
      id: 5,
      sender_kind: 'customer',
      sender_name: 'Maria',
      sender_ext_number: undefined,
      content: '',
      message_type: 'image',
      mime_type: 'image/jpeg',
    });
    expect(messagePreviewText(toReplyPreview(image))).toBe('Foto');
  });
});

describe('senderLabel', () => {
  it.each([
    ['own', { sender_ext_number: '201', sender_name: 'Eu' }, 'Você'],
    ['a bot', { sender_kind: 'bot' }, 'Assistente'],
    ['a named bot', { is_bot: true, sender_name: 'Robô' }, 'Robô'],
    ['a customer', { sender_kind: 'customer', sender_name: '+55 11' }, 'Maria Souza'],
    ['a colleague', { sender_ext_number: '300', sender_name: 'Bia' }, 'Bia'],
    ['an unnamed colleague', { sender_ext_number: '300' }, 'Maria Souza'],
  ])('%s', (_, sender, label) => {
    expect(senderLabel(sender, '201', 'Maria Souza')).toBe(label);
  });

  it('falls back without a conversation name', () => {
    expect(senderLabel({ sender_kind: 'customer' }, '201', '')).toBe('Cliente');
    expect(senderLabel({}, '201', undefined)).toBe('Mensagem');
    expect(senderLabel({ sender_ext_number: '' }, '', undefined)).toBe('Mensagem');
  });
});

describe('mergeSearchResults', () => {
  it('keeps one entry per id, the page copy, newest first, and stops after a short page', () => {
    const soFar = [
      { id: 90, text: 'a' },
      { id: 80, text: 'old' },
    ];
    const page = [
      { id: 80, text: 'new' },
      { id: 70, text: 'c' },
    ];
    expect(mergeSearchResults(soFar, page, 2)).toEqual({
      results: [
        { id: 90, text: 'a' },
        { id: 80, text: 'new' },
        { id: 70, text: 'c' },
      ],
      hasMore: true,
    });
    expect(mergeSearchResults(soFar, page, 50).hasMore).toBe(false);
  });
});

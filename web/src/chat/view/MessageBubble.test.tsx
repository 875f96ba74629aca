import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../../session/records/chat';
import { MessageBubble, type MessageBubbleHandlers } from './MessageBubble';

const message: ChatMessage = {
  id: 7,
  conversation_id: 3,
  sender_name: 'Carlos Pereira',
  sender_ext_number: '1002',
  content: 'Pode ser no fim do turno mesmo.',
  message_type: 'text',
  status: 'read',
  created_at: '2026-01-05T09:05:00.000Z',
};

function bubble(extra: { compact?: boolean; menuOpen?: boolean } = {}) {
  const on: MessageBubbleHandlers = {
    reply: vi.fn(),
    openMenu: vi.fn(),
    openReactions: vi.fn(),
    react: vi.fn(),
    quote: vi.fn(),
  };
  render(
    <MessageBubble
      msg={message}
      channel="internal"
      isGroup={false}
      conversationName="Carlos Pereira"
      mine={false}
      sipExtension="1001"
      highlighted={false}
      canReply
      hasMenu
      reactable
      menuOpen={extra.menuOpen ?? false}
      compact={extra.compact ?? false}
      on={on}
    />,
  );
  return on;
}

/** The buttons there, each with whether it shows its icon. */
const shown = () =>
  ['Responder', 'Reagir', 'Mais ações'].flatMap((name) => {
    const button = screen.queryByRole('button', { name });
    return button ? [`${name}${button.querySelector('svg') ? '' : ' (no icon)'}`] : [];
  });

describe('the bubble actions beside a message', () => {
  // A screen of bubbles scrolled into view builds only what a keyboard can reach; the pointer's buttons come
  // with the pointer or the focus, and stay.
  it.each([
    [
      'the pointer comes over it',
      () => fireEvent.mouseEnter(screen.getByText(message.content).closest('[data-msg-id]')!),
    ],
    [
      'the keyboard reaches its menu button',
      () => act(() => screen.getByRole('button', { name: 'Mais ações' }).focus()),
    ],
  ])('only the menu button until %s, then reply and react too', (_name, come) => {
    const on = bubble();
    expect(shown()).toEqual(['Mais ações (no icon)']);
    come();
    expect(shown()).toEqual(['Responder', 'Reagir', 'Mais ações']);
    fireEvent.click(screen.getByRole('button', { name: 'Responder' }));
    expect(on.reply).toHaveBeenCalledWith(message);
  });

  it('while its menu is open, reply and react show without the pointer', () => {
    bubble({ menuOpen: true });
    expect(shown()).toEqual(['Responder', 'Reagir', 'Mais ações']);
  });

  it('the compact layout has no such buttons at all', () => {
    bubble({ compact: true });
    fireEvent.mouseEnter(screen.getByText(message.content).closest('[data-msg-id]')!);
    expect(shown()).toEqual([]);
  });
});

/**
 * Showing one message of the thread: centred (at once when it is far, smoothly when near), drawn first when
 * the thread's window has left it out, and highlighted for a moment. A quoted message not in the thread
 * is asked of the page (`onJumpTo`); a jump the page asked for is done once its message is there, and
 * given up after 3 s.
 */
import { useCallback, useEffect, useState, type RefObject } from 'react';
import type { ChatMessage } from '../../session/records/chat';
import type { JumpRequest } from '../page/useOpenConversation';
import type { ThreadWindow } from './threadWindow';

const HIGHLIGHT_MS = 1600;
const JUMP_GIVE_UP_MS = 3000;

export interface JumpInputs {
  jump?: JumpRequest | null;
  onJumpTo?: (messageId: number) => void;
  onJumpDone?: () => void;
}

export function useRevealMessage(
  scrollRef: RefObject<HTMLDivElement | null>,
  win: ThreadWindow,
  messages: ChatMessage[],
  { jump, onJumpTo, onJumpDone }: JumpInputs,
) {
  const [highlighted, setHighlighted] = useState<number | null>(null);
  // Showing a message: centred, instant when far, highlighted for a moment.
  const highlight = useCallback((id: number) => {
    setHighlighted(id);
    setTimeout(() => setHighlighted((h) => (h === id ? null : h)), HIGHLIGHT_MS);
  }, []);
  const { centre: centreRow, indexOf: rowIndex } = win;
  const reveal = useCallback(
    (id: number): boolean => {
      const scrollEl = scrollRef.current;
      if (!scrollEl) return false;
      const el = scrollEl.querySelector<HTMLElement>(`[data-msg-id="${id}"]`);
      if (el) {
        const far = Math.abs(el.offsetTop - scrollEl.scrollTop) > 3 * scrollEl.clientHeight;
        el.scrollIntoView({ block: 'center', behavior: far ? 'auto' : 'smooth' });
      } else {
        // In the thread but not drawn: far from what is seen, so the jump is instant.
        const index = rowIndex.get(`m-${id}`);
        if (index === undefined || !centreRow(index)) return false;
      }
      highlight(id);
      return true;
    },
    [scrollRef, highlight, rowIndex, centreRow],
  );
  const showQuoted = useCallback(
    (id: number) => {
      if (!reveal(id)) onJumpTo?.(id);
    },
    [reveal, onJumpTo],
  );

  useEffect(() => {
    if (!jump) return;
    if (reveal(jump.id)) onJumpDone?.();
  }, [jump, messages, reveal, onJumpDone]);
  useEffect(() => {
    if (!jump) return undefined;
    const timer = setTimeout(() => onJumpDone?.(), JUMP_GIVE_UP_MS);
    return () => clearTimeout(timer);
  }, [jump, onJumpDone]);

  return { highlighted, showQuoted };
}

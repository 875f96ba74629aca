import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import type { ChatMessage } from '../../session/records/chat';

export const AT_END_THRESHOLD_PX = 48;
export const NEAR_TOP_THRESHOLD_PX = 160;

export interface MessageScrollerOptions {
  scrollRef: RefObject<HTMLElement | null>;
  contentRef: RefObject<HTMLElement | null>;
  messages: readonly Pick<ChatMessage, 'id' | 'sender_ext_number'>[];
  isOwn(message: Pick<ChatMessage, 'id' | 'sender_ext_number'>): boolean;
  viewKey: string;
  paused: boolean;
  onNearTop(): void;
}

/** Follows new messages while at the end, counts those that arrive while reading up, keeps prepends in place. */
export function useMessageScroller(options: MessageScrollerOptions) {
  const { scrollRef, contentRef, messages, viewKey, paused } = options;
  const [atEnd, setAtEndState] = useState(true);
  const [unseen, setUnseen] = useState(0);
  const atEndRef = useRef(true);
  const known = useRef<Set<number>>(new Set());
  const snapshot = useRef<{ height: number; top: number } | null>(null);
  const latest = useRef(options);
  latest.current = options;
  const pausedRef = useRef(paused);
  pausedRef.current = paused;

  const toBottom = useCallback(() => {
    const el = scrollRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [scrollRef]);
  const setAtEnd = useCallback((v: boolean) => {
    atEndRef.current = v;
    setAtEndState(v);
    if (v) setUnseen(0);
  }, []);
  const checkNearTop = useCallback(() => {
    const el = scrollRef.current;
    if (el && el.scrollTop < NEAR_TOP_THRESHOLD_PX) latest.current.onNearTop();
  }, [scrollRef]);

  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return undefined;
    const onScroll = () => {
      setAtEnd(el.scrollHeight - el.scrollTop - el.clientHeight < AT_END_THRESHOLD_PX);
      checkNearTop();
    };
    el.addEventListener('scroll', onScroll, { passive: true });
    return () => el.removeEventListener('scroll', onScroll);
  }, [scrollRef, setAtEnd, checkNearTop]);

  useEffect(() => {
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => {
      if (atEndRef.current && !pausedRef.current) toBottom();
    });
    if (contentRef.current) observer.observe(contentRef.current);
    if (scrollRef.current) observer.observe(scrollRef.current);
    return () => observer.disconnect();
  }, [contentRef, scrollRef, toBottom]);

  useEffect(() => {
    if (!paused && atEndRef.current) toBottom();
  }, [paused, toBottom]);

  useLayoutEffect(() => {
    known.current = new Set(latest.current.messages.map((m) => m.id));
    setAtEnd(true);
    toBottom();
  }, [viewKey, setAtEnd, toBottom]);

  useLayoutEffect(() => {
    const previous = known.current;
    known.current = new Set(messages.map((m) => m.id));
    const el = scrollRef.current;
    if (snapshot.current && el) {
      el.scrollTop = snapshot.current.top + (el.scrollHeight - snapshot.current.height);
      snapshot.current = null;
    }
    let fresh = 0;
    for (let i = messages.length - 1; i >= 0 && !previous.has(messages[i].id); i -= 1) fresh += 1;
    if (fresh > 0) {
      const last = messages[messages.length - 1];
      if (previous.size === 0) toBottom();
      else if (latest.current.isOwn(last)) {
        setAtEnd(true);
        toBottom();
      } else if (atEndRef.current && !pausedRef.current) toBottom();
      else setUnseen((n) => n + fresh);
    }
    const frame = requestAnimationFrame(checkNearTop);
    return () => cancelAnimationFrame(frame);
  }, [messages, scrollRef, toBottom, setAtEnd, checkNearTop]);

  const scrollToEnd = useCallback(() => {
    const el = scrollRef.current;
    if (el) el.scrollTo({ top: el.scrollHeight, behavior: 'smooth' });
    setUnseen(0);
  }, [scrollRef]);
  const snapshotBeforePrepend = useCallback(() => {
    const el = scrollRef.current;
    if (el) snapshot.current = { height: el.scrollHeight, top: el.scrollTop };
  }, [scrollRef]);

  return { atEnd, unseen, scrollToEnd, snapshotBeforePrepend };
}

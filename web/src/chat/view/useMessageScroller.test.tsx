import { act, render, renderHook, screen, waitFor, fireEvent } from '@testing-library/react';
import { useRef } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../../session/records/chat';
import { useMessageScroller } from './useMessageScroller';

const api = vi.hoisted(() => ({ chatPins: vi.fn() }));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));

/** A scrolling element whose sizes the test sets: content height, visible height and offset. */
function fakeScroller(height: number, visible = 400) {
  const el = document.createElement('div');
  let content = height;
  Object.defineProperty(el, 'scrollHeight', { get: () => content });
  Object.defineProperty(el, 'clientHeight', { get: () => visible });
  // As a browser does: the offset stays between 0 and the content below the visible part.
  let top = 0;
  Object.defineProperty(el, 'scrollTop', {
    get: () => top,
    set: (v: number) => {
      top = Math.max(0, Math.min(v, content - visible));
    },
  });
  el.scrollTo = ((opts: ScrollToOptions) => {
    el.scrollTop = opts.top ?? 0;
  }) as typeof el.scrollTo;
  return {
    el,
    grow: (by: number) => (content += by),
    scrollTo: (top: number) => {
      el.scrollTop = top;
      el.dispatchEvent(new Event('scroll'));
    },
  };
}

const msg = (id: number, ext = '1002'): ChatMessage => ({
  id,
  conversation_id: 1,
  content: '',
  message_type: 'text',
  created_at: '',
  sender_ext_number: ext,
});
const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => msg(from + i));

function setup(initial: ChatMessage[], height = 2000) {
  const box = fakeScroller(height);
  const onNearTop = vi.fn();
  const scrollRef = { current: box.el };
  const contentRef = { current: null };
  const hook = renderHook(
    ({ messages, paused }: { messages: ChatMessage[]; paused: boolean }) =>
      useMessageScroller({
        scrollRef,
        contentRef,
        messages,
        isOwn: (m) => m.sender_ext_number === '1001',
        viewKey: 'a',
        paused,
        onNearTop,
      }),
    { initialProps: { messages: initial, paused: false } },
  );
  return { box, hook, onNearTop };
}

describe('the message scroller', () => {
  it('starts at the end with nothing unseen', () => {
    const { box, hook } = setup(ids(1, 20));
    expect(box.el.scrollTop).toBe(1600);
    expect(hook.result.current).toMatchObject({ atEnd: true, unseen: 0 });
  });

  it('a prepend keeps the view in place and adds nothing unseen', () => {
    const { box, hook } = setup(ids(50, 70));
    act(() => box.scrollTo(600));
    act(() => hook.result.current.snapshotBeforePrepend());
    box.grow(1500);
    hook.rerender({ messages: ids(1, 70), paused: false });
    expect(box.el.scrollTop).toBe(2100);
    expect(hook.result.current.unseen).toBe(0);
  });

  it('two messages from others 100 px above the end make 2; back at the end makes 0', () => {
    const { box, hook } = setup(ids(1, 20));
    act(() => box.scrollTo(1500));
    expect(hook.result.current.atEnd).toBe(false);
    box.grow(200);
    hook.rerender({ messages: ids(1, 22), paused: false });
    expect(hook.result.current.unseen).toBe(2);
    act(() => box.scrollTo(box.el.scrollHeight - 400 - 10));
    expect(hook.result.current).toMatchObject({ atEnd: true, unseen: 0 });
  });

  it("the user's own message snaps to the end from far up", () => {
    const { box, hook } = setup(ids(1, 20));
    act(() => box.scrollTo(100));
    box.grow(80);
    hook.rerender({ messages: [...ids(1, 20), msg(21, '1001')], paused: false });
    expect(box.el.scrollTop).toBe(1680);
    expect(hook.result.current).toMatchObject({ atEnd: true, unseen: 0 });
  });

  it('while paused, messages count even at the end; unpausing at the end goes to the bottom', () => {
    const { box, hook } = setup(ids(1, 20));
    hook.rerender({ messages: ids(1, 20), paused: true });
    box.grow(100);
    hook.rerender({ messages: ids(1, 21), paused: true });
    expect(hook.result.current.unseen).toBe(1);
    expect(box.el.scrollTop).toBe(1600);
    hook.rerender({ messages: ids(1, 21), paused: false });
    expect(box.el.scrollTop).toBe(1700);
  });

  it('near the top it asks for older messages, also on the frame after a short thread renders', async () => {
    const { box, onNearTop } = setup(ids(1, 3), 300);
    await waitFor(() => expect(onNearTop).toHaveBeenCalled());
    onNearTop.mockClear();
    act(() => box.scrollTo(100));
    expect(onNearTop).toHaveBeenCalledTimes(1);
  });
});

describe('pins', () => {
  beforeEach(() => api.chatPins.mockReset());

  it('a load overtaken by an apply is dropped', async () => {
    const { usePinnedMessages } = await import('./usePinnedMessages');
    let answer: (v: unknown) => void = () => undefined;
    api.chatPins.mockReturnValue(new Promise((r) => (answer = r)));
    const hook = renderHook(() => usePinnedMessages(1, true));
    act(() => hook.result.current.apply({ conversation_id: 1, pins: [{ message: msg(9) }] }));
    await act(async () => answer({ data: { conversation_id: 1, pins: [{ message: msg(3) }] } }));
    expect(hook.result.current.pins.map((p) => p.message.id)).toEqual([9]);
  });
});

describe('composer', () => {
  it('a refused send comes back unless something new was typed meanwhile', async () => {
    const { MessageComposer } = await import('../composer/MessageComposer');
    let settle: (ok: boolean) => void = () => undefined;
    const onSend = vi.fn(() => new Promise<boolean>((r) => (settle = r)));
    function Host() {
      const ref = useRef(0);
      ref.current += 1;
      return (
        <MessageComposer
          conversationId={1}
          lock={null}
          uploading={false}
          onSend={onSend}
          onUpload={async () => true}
          allowVoice
          replyTo={null}
          replyLabel=""
        />
      );
    }
    render(<Host />);
    const box = screen.getByLabelText('Mensagem');
    fireEvent.change(box, { target: { value: '  oi  ' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledWith('oi');
    expect(box).toHaveValue('');
    await act(async () => settle(false));
    expect(box).toHaveValue('oi');

    fireEvent.keyDown(box, { key: 'Enter' });
    fireEvent.change(box, { target: { value: 'outra coisa' } });
    await act(async () => settle(false));
    expect(box).toHaveValue('outra coisa');
    fireEvent.change(box, { target: { value: ' \n ' } });
    expect(screen.getByTitle('Gravar áudio')).toBeInTheDocument();
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledTimes(2);
  });
});

import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation, ChatMessage } from '../session/records/chat';
import { useSessionStore } from '../session/sessionStore';
import { renderRouted } from '../test/renderRouted';

// Every request answers at once with an empty list, but for the threads' newest pages and the conversations.
const api = vi.hoisted(() => {
  const calls: { name: string; args: unknown[]; answered: boolean }[] = [];
  const answers: Record<string, (...args: unknown[]) => unknown> = {};
  const portalApi = new Proxy(
    {},
    {
      get:
        (_target, name: string) =>
        (...args: unknown[]) => {
          const call = { name, args, answered: false };
          calls.push(call);
          return Promise.resolve(answers[name] ? answers[name](...args) : { success: true, data: [] }).then(
            (answer) => {
              call.answered = true;
              return answer;
            },
          );
        },
    },
  );
  return { calls, answers, portalApi };
});
vi.mock('../auth/portalApi', () => ({ portalApi: api.portalApi }));

// The view is the page's own part: its renders are the page's renders that reached it.
const viewRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('./view/ConversationView', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./view/ConversationView')>();
  return {
    ...actual,
    ConversationView: (props: Parameters<typeof actual.ConversationView>[0]) => {
      viewRenders.count += 1;
      return <actual.ConversationView {...props} />;
    },
  };
});

// A bubble's renders: those of the memoised bubble whose props changed.
const bubbleRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('./view/MessageBubble', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./view/MessageBubble')>();
  const { memo } = await import('react');
  return {
    ...actual,
    MessageBubble: memo((props: Parameters<typeof actual.MessageBubble>[0]) => {
      bubbleRenders.count += 1;
      return <actual.MessageBubble {...props} />;
    }),
  };
});

const { ChatPage } = await import('./ChatPage');

const conv = (id: number, name: string): ChatConversation => ({
  id,
  type: 'direct',
  name,
  channel_type: 'internal',
  participant_ext_number: `20${id}`,
});
const page = (conversationId: number, count: number): ChatMessage[] =>
  Array.from({ length: count }, (_, i) => ({
    id: conversationId * 1000 + count - i,
    conversation_id: conversationId,
    sender_ext_number: '2001',
    sender_name: 'Beatriz Lima',
    content: `mensagem ${count - i}`,
    message_type: 'text',
    created_at: new Date(Date.UTC(2026, 0, 1, 12) + (count - i) * 60_000).toISOString(),
  }));

beforeEach(() => {
  api.calls.length = 0;
  for (const key of Object.keys(api.answers)) delete api.answers[key];
  // Fewer than a page: the whole thread, so that no older page is asked for (nothing is laid out here).
  api.answers.chatMessages = (id) => ({ success: true, data: page(Number(id), 30) });
  api.answers.chatMarkRead = () => new Promise(() => undefined);
  useSessionStore.setState({
    chatConversations: [conv(1, 'Beatriz Lima'), conv(2, 'Paulo Mendes')],
    chatMessages: {},
    activeConversationId: null,
    sipExtension: '1001',
  });
});

/**
 * Waits until `last` has been sent, if given, and every request sent so far has been answered (but the
 * read mark, which never is here), and until what those answers set has rendered.
 */
async function answersIn(last?: string) {
  await waitFor(() => {
    if (last) expect(api.calls.map((c) => c.name)).toContain(last);
    expect(api.calls.filter((c) => c.name !== 'chatMarkRead' && !c.answered)).toEqual([]);
  });
  await act(async () => undefined);
}

describe('opening a conversation from the list', () => {
  it('renders the page once for the click and once for its newest page, with nothing set twice', async () => {
    renderRouted(<ChatPage />, '/chat');
    await screen.findByText('Beatriz Lima');
    await answersIn();
    viewRenders.count = 0;

    await userEvent.click(screen.getByText('Beatriz Lima'));
    await screen.findByText('mensagem 30');
    // The open is over once its last request, the read mark sent when the page is idle, has gone out and
    // every other request it made has been answered.
    await answersIn('chatMarkRead');

    expect(viewRenders.count).toBe(2);
  });

  it('asks for the newest page once, before the open is drawn, and shows it', async () => {
    renderRouted(<ChatPage />, '/chat');
    await screen.findByText('Paulo Mendes');
    api.calls.length = 0;
    let drawnBeforeAsking: boolean | null = null;
    api.answers.chatMessages = (id) => {
      drawnBeforeAsking ??= document.querySelector('[data-testid="message-scroller"]') !== null;
      return { success: true, data: page(Number(id), 50) };
    };

    await userEvent.click(screen.getByText('Paulo Mendes'));
    await screen.findByText('mensagem 50');

    const newest = api.calls.filter((c) => c.name === 'chatMessages' && c.args[1] === null);
    expect(newest.map((c) => c.args)).toEqual([[2, null, 50]]);
    expect(drawnBeforeAsking).toBe(false);
    // Its request went first of all the open makes.
    expect(api.calls[0].name).toBe('chatMessages');
  });

  it('draws a conversation with a kept page from it first, and asks for its newest page after', async () => {
    useSessionStore.setState({ chatMessages: { 2: page(2, 30).reverse() } });
    renderRouted(<ChatPage />, '/chat');
    await screen.findByText('Paulo Mendes');
    let shownBeforeAsking: boolean | null = null;
    api.answers.chatMessages = (id) => {
      shownBeforeAsking ??= screen.queryByText('mensagem 30') !== null;
      return { success: true, data: page(Number(id), 30) };
    };

    await userEvent.click(screen.getByText('Paulo Mendes'));
    await screen.findByText('mensagem 30');

    await waitFor(() => expect(shownBeforeAsking).toBe(true));
  });

  it.each([
    ['the messages already shown', (p: ChatMessage[]) => p, 0],
    [
      'one of them edited',
      (p: ChatMessage[]) => [{ ...p[0], content: 'mensagem editada' }, ...p.slice(1)],
      1,
    ],
  ])('a newest page with %s draws again only the bubbles it changed', async (_name, answer, redrawn) => {
    useSessionStore.setState({ chatMessages: { 2: page(2, 30).reverse() } });
    renderRouted(<ChatPage />, '/chat');
    await screen.findByText('Paulo Mendes');
    let respond: (value: unknown) => void = () => undefined;
    api.answers.chatMessages = () => new Promise((resolve) => (respond = resolve));

    await userEvent.click(screen.getByText('Paulo Mendes'));
    await screen.findByText('mensagem 30');
    const drawn = bubbleRenders.count;
    await act(async () => respond({ success: true, data: answer(page(2, 30)) }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));

    expect(screen.queryByText('mensagem editada') !== null).toBe(redrawn > 0);
    expect(bubbleRenders.count - drawn).toBe(redrawn);
  });

  it('shows the loading line until the newest page answers, then the messages or the empty thread', async () => {
    let answer: (value: unknown) => void = () => undefined;
    api.answers.chatMessages = () => new Promise((resolve) => (answer = resolve));
    renderRouted(<ChatPage />, '/chat');
    await userEvent.click(await screen.findByText('Beatriz Lima'));
    expect(await screen.findByText('Carregando mensagens…')).toBeTruthy();

    await act(async () => answer({ success: true, data: [] }));
    await waitFor(() => expect(screen.queryByText('Carregando mensagens…')).toBeNull());
    expect(screen.getByText('Nenhuma mensagem')).toBeTruthy();
  });

  it('asks for the pins, the favourites and the read mark only once the drawn thread leaves the page idle', async () => {
    const idle: (() => void)[] = [];
    vi.stubGlobal('requestIdleCallback', (fn: () => void) => idle.push(fn));
    vi.stubGlobal('cancelIdleCallback', () => undefined);
    api.answers.chatCapabilities = () => ({ success: true, data: { pins: true, stars: true } });
    const view = renderRouted(<ChatPage />, '/chat');
    try {
      await screen.findByText('Beatriz Lima');
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
      api.calls.length = 0;
      idle.length = 0;
      const later = ['chatPins', 'chatStarred', 'chatMarkRead'];
      const asked = () => api.calls.map((c) => c.name).filter((n) => later.includes(n));

      await userEvent.click(screen.getByText('Beatriz Lima'));
      await screen.findByText('mensagem 30');
      await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(asked()).toEqual([]);

      act(() => idle.splice(0).forEach((fn) => fn()));
      expect(asked().sort()).toEqual(later.slice().sort());
    } finally {
      view.unmount();
      vi.unstubAllGlobals();
    }
  });
});

describe('a newest page that cannot be had', () => {
  it.each<[string, () => unknown]>([
    ['an answer whose data is no list', () => ({ success: true, data: { messages: 'nenhuma' } })],
    ['an answer without data', () => ({ success: true })],
    ['no answer', () => Promise.reject(new Error('Network Error'))],
  ])('%s shows the failure and "Tentar novamente", which loads it again', async (_what, answer) => {
    api.answers.chatMessages = answer;
    renderRouted(<ChatPage />, '/chat');
    await userEvent.click(await screen.findByText('Beatriz Lima'));
    await screen.findByText('Não foi possível mostrar esta parte');
    expect(screen.queryByText('Nenhuma mensagem')).toBeNull();

    api.answers.chatMessages = (id) => ({ success: true, data: page(Number(id), 30) });
    await userEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    await screen.findByText('mensagem 30');
    expect(screen.queryByText('Não foi possível mostrar esta parte')).toBeNull();
  });
});

describe('the conversation list', () => {
  it.each([
    ['no answer', () => Promise.reject(new Error('down'))],
    [
      'a list none of whose conversations can be read',
      () => ({ success: true, data: [{ id: { n: 1 }, name: 'Beatriz Lima' }, 'Paulo'] }),
    ],
  ])('%s says so, not "0 conversas", and "Tentar novamente" shows the list', async (_, fail) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    useSessionStore.setState({ chatConversations: [] });
    api.answers.chatConversations = fail;
    renderRouted(<ChatPage />, '/chat');
    expect(await screen.findByText('Não foi possível mostrar esta parte')).toBeTruthy();
    expect(screen.queryByText('0 conversas')).toBeNull();
    expect(screen.queryByText('Nenhuma conversa')).toBeNull();
    api.answers.chatConversations = () => ({ success: true, data: [conv(1, 'Beatriz Lima')] });
    await userEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(await screen.findByText('Beatriz Lima')).toBeTruthy();
    expect(screen.queryByText('Não foi possível mostrar esta parte')).toBeNull();
  });
});

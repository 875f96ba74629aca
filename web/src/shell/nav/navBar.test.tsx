import { act, fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useAgentStore } from '../../agent/session/agentStore';
import { useSessionStore } from '../../session/sessionStore';
import { useCallHistoryStore } from '../../phone/callHistoryStore';
import { installHostStub } from '../../test/hostStub';
import { renderRouted } from '../../test/renderRouted';
import { BottomBar } from './BottomBar';
import { SideRail } from './SideRail';

installHostStub();

const link = (key: string) => document.querySelector(`[data-nav-key="${key}"]`) as HTMLElement;

beforeEach(() => {
  useSessionStore.setState({
    features: ['softphone', 'voicemail', 'chat', 'contacts', 'agent', 'settings'],
    tabOrder: [],
    chatConversations: [],
    voicemailUnread: 0,
  });
  useCallHistoryStore.setState({ missedUnseen: 0 });
  useAgentStore.getState().reset();
});

describe('SideRail', () => {
  it('counts internal unread on "Chat" (99+ past 99) and customer unread only on "Social"', () => {
    useSessionStore.setState({
      chatConversations: [
        { id: 1, type: 'direct', name: 'Ana', channel_type: 'internal', unread_count: 70 },
        { id: 2, type: 'group', name: 'Equipe', unread_count: 50 },
        { id: 3, type: 'direct', name: 'Cliente', channel_type: 'whatsapp', unread_count: 3 },
        { id: 4, type: 'direct', name: 'SMS', channel_type: 'sms' },
      ],
      voicemailUnread: 2,
    });
    useCallHistoryStore.setState({ missedUnseen: 4 });
    renderRouted(<SideRail />);
    expect(link('chat')).toHaveTextContent('99+');
    expect(link('chat_external')).toHaveTextContent('3');
    expect(link('chat_external')).not.toHaveTextContent('99+');
    expect(link('voicemail')).toHaveTextContent('2');
    expect(link('softphone')).toHaveTextContent('4');
  });

  it('puts settings below the divider with no count, and marks the active entry', () => {
    renderRouted(<SideRail />, '/contacts/7');
    expect(link('contacts')).toHaveAttribute('aria-current', 'page');
    expect(link('softphone')).not.toHaveAttribute('aria-current');
    const nav = screen.getByRole('navigation');
    const order = Array.from(nav.querySelectorAll('[data-nav-key]')).map((e) =>
      e.getAttribute('data-nav-key'),
    );
    expect(order[order.length - 1]).toBe('settings');
    expect(nav.querySelector('[role="separator"]')).not.toBeNull();
    expect(link('knowledge')).toBeNull();
  });

  it('shows the agent dot from the live activity over the queue state', () => {
    renderRouted(<SideRail />);
    expect(link('agent').querySelector('[data-dot]')).toBeNull();
    act(() => useAgentStore.setState({ state: 'available', activity: 'ringing' }));
    expect(link('agent').querySelector('[data-dot]')).toHaveAttribute('data-dot', 'amber');
    act(() => useAgentStore.setState({ activity: 'available' }));
    expect(link('agent').querySelector('[data-dot]')).toHaveAttribute('data-dot', 'green');
  });

  it('follows a new order saved in settings', () => {
    renderRouted(<SideRail />);
    act(() => useSessionStore.setState({ tabOrder: ['agent', 'contacts'] }));
    const order = Array.from(document.querySelectorAll('[data-nav-key]')).map((e) =>
      e.getAttribute('data-nav-key'),
    );
    expect(order.slice(0, 3)).toEqual(['agent', 'contacts', 'softphone']);
  });
});

describe('BottomBar', () => {
  it('with more than five entries keeps four tabs and lists the rest under "Mais"', () => {
    useSessionStore.setState({
      chatConversations: [{ id: 5, type: 'direct', name: 'Web', channel_type: 'webchat', unread_count: 5 }],
    });
    // Visible: softphone, voicemail, chat, chat_external, contacts, agent, settings.
    renderRouted(<BottomBar />, '/agent');
    const nav = screen.getByRole('navigation');
    const tabs = Array.from(nav.querySelectorAll('a[data-nav-key]')).map((e) =>
      e.getAttribute('data-nav-key'),
    );
    expect(tabs).toEqual(['softphone', 'voicemail', 'chat', 'chat_external']);
    expect(link('voicemail')).toHaveTextContent('Correio');

    const more = screen.getByRole('button', { name: /Mais/ });
    // The active page sits in the sheet, so "Mais" is coloured as active.
    expect(more.className).toMatch(/text-primary/);
    fireEvent.click(more);
    const sheet = screen.getByRole('heading', { name: 'Mais' }).closest('div')!.parentElement!;
    const rows = within(sheet)
      .getAllByRole('button')
      .filter((b) => b.hasAttribute('data-nav-key'));
    expect(rows.map((r) => r.textContent)).toEqual(['Contatos', 'Agente', 'Configurações']);
    fireEvent.click(rows[2]);
    expect(screen.getByTestId('where')).toHaveTextContent('/settings');
    expect(screen.queryByRole('heading', { name: 'Mais' })).toBeNull();
  });

  it('with exactly five entries shows five tabs and no "Mais"', () => {
    useSessionStore.setState({ features: ['softphone', 'voicemail', 'contacts', 'agent', 'settings'] });
    renderRouted(<BottomBar />);
    expect(document.querySelectorAll('a[data-nav-key]')).toHaveLength(5);
    expect(screen.queryByRole('button', { name: /Mais/ })).toBeNull();
    expect(link('settings')).toHaveTextContent('Ajustes');
  });
});

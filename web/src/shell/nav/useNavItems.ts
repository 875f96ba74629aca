import { useMemo } from 'react';
import { useLocation } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { hasKnowledgeBases, useKnowledgeStore } from '../../agent/knowledge/knowledgeStore';
import { useAgentStore } from '../../agent/session/agentStore';
import { useSessionStore } from '../../session/sessionStore';
import { conversationInScope } from '../../chat/model/channels';
import type { ChatConversation } from '../../session/records/chat';
import { useCallHistoryStore } from '../../phone/callHistoryStore';
import { useSupervisorScopeStore } from '../../supervisor/data/supervisorScopeStore';
import {
  agentNavDot,
  isNavItemActive,
  navBadge,
  oneLineLabel,
  visibleNavItems,
  type NavCounts,
  type NavDot,
  type NavItem,
} from './navItems';

function unreadIn(conversations: ChatConversation[], scope: 'internal' | 'external'): number {
  let sum = 0;
  for (const c of conversations) {
    const n = Number(c.unread_count);
    if (n > 0 && conversationInScope(c, scope)) sum += n;
  }
  return sum;
}

function asList<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

export interface NavItemsResult {
  items: NavItem[];
  badgeFor(item: NavItem): number;
  dotFor(item: NavItem): NavDot | null;
}

/** The current user's entries with their counts and the agent's dot. */
export function useNavItems(): NavItemsResult {
  const features = useSessionStore((s) => s.features);
  const tabOrder = useSessionStore((s) => s.tabOrder);
  const conversations = useSessionStore((s) => s.chatConversations);
  const voicemailUnread = useSessionStore((s) => s.voicemailUnread);
  const views = useSupervisorScopeStore((s) => s.views);
  const knowledge = useKnowledgeStore(hasKnowledgeBases);
  const missedUnseen = useCallHistoryStore((s) => s.missedUnseen);
  const agent = useAgentStore(useShallow((s) => ({ state: s.state, activity: s.activity })));

  const items = useMemo(() => {
    const list = asList<string>(features);
    return visibleNavItems(
      (name) => list.includes(name),
      asList<string>(tabOrder),
      asList<string>(views),
      knowledge,
    );
  }, [features, tabOrder, views, knowledge]);

  const counts: NavCounts = useMemo(() => {
    const list = asList<ChatConversation>(conversations);
    return {
      internalUnread: unreadIn(list, 'internal'),
      externalUnread: unreadIn(list, 'external'),
      voicemailUnread: Number(voicemailUnread) || 0,
      missedUnseen: Number(missedUnseen) || 0,
    };
  }, [conversations, voicemailUnread, missedUnseen]);

  return {
    items,
    badgeFor: (item) => navBadge(item.key, counts),
    dotFor: (item) => (item.feature === 'agent' ? agentNavDot(agent.state, agent.activity) : null),
  };
}

/** Pure form of the page title, for the current path and the visible entries. */
export function pageTitleFor(pathname: string, items: readonly NavItem[]): string {
  const active = items.find((item) => isNavItemActive(item, pathname));
  if (active) return oneLineLabel(active);
  if (pathname === '/recents') return 'Recentes';
  if (pathname.startsWith('/supervisor')) return 'Supervisor';
  return 'Quilmo';
}

export function usePageTitle(): string {
  const { pathname } = useLocation();
  const { items } = useNavItems();
  return pageTitleFor(pathname, items);
}

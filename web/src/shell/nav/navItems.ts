import {
  BookOpen,
  Clock,
  Headset,
  History,
  LayoutDashboard,
  MessageSquare,
  MessagesSquare,
  Phone,
  Settings,
  Users,
  Voicemail,
  type LucideIcon,
} from 'lucide-react';
import { matchPath } from 'react-router';

export type NavKey =
  | 'softphone'
  | 'call_history'
  | 'voicemail'
  | 'chat'
  | 'chat_external'
  | 'contacts'
  | 'agent'
  | 'knowledge'
  | 'supervisor_dashboard'
  | 'supervisor_history'
  | 'settings';

export interface NavItem {
  key: NavKey;
  path: string;
  icon: LucideIcon;
  /** May hold one line break ("\n"); see `oneLineLabel`. */
  label: string;
  feature: string;
  /** The path matches only exactly. */
  end?: boolean;
  /** A supervisor view that must be granted. */
  view?: string;
  /** Kept at the end, outside the user's order. */
  pinned?: boolean;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { key: 'softphone', path: '/', icon: Phone, label: 'Chamadas', feature: 'softphone', end: true },
  { key: 'call_history', path: '/recents', icon: Clock, label: 'Recentes', feature: 'call_history' },
  { key: 'voicemail', path: '/voicemail', icon: Voicemail, label: 'Correio de voz', feature: 'voicemail' },
  { key: 'chat', path: '/chat', icon: MessageSquare, label: 'Chat', feature: 'chat' },
  { key: 'chat_external', path: '/social', icon: MessagesSquare, label: 'Social', feature: 'chat' },
  { key: 'contacts', path: '/contacts', icon: Users, label: 'Contatos', feature: 'contacts' },
  { key: 'agent', path: '/agent', icon: Headset, label: 'Agente', feature: 'agent' },
  {
    key: 'knowledge',
    path: '/knowledge',
    icon: BookOpen,
    label: 'Base de\nconhecimento',
    feature: 'knowledge',
  },
  {
    key: 'supervisor_dashboard',
    path: '/supervisor/dashboard',
    icon: LayoutDashboard,
    label: 'Dashboard',
    feature: 'supervisor',
    view: 'dashboard',
  },
  {
    key: 'supervisor_history',
    path: '/supervisor/history',
    icon: History,
    label: 'Relatórios\nHistóricos',
    feature: 'supervisor',
    view: 'history',
  },
  {
    key: 'settings',
    path: '/settings',
    icon: Settings,
    label: 'Configurações',
    feature: 'settings',
    pinned: true,
  },
];

/** The shorter labels of the bottom bar; the other entries keep their own. */
export const COMPACT_NAV_LABELS: Partial<Record<NavKey, string>> = {
  voicemail: 'Correio',
  supervisor_history: 'Relatórios',
  knowledge: 'Conhecimento',
  settings: 'Ajustes',
};

export const BOTTOM_BAR_MAX_ITEMS = 5;

/** The label where it is shown on one line (tooltips, the bottom bar, the "Mais" sheet, the page title). */
export function oneLineLabel(item: NavItem): string {
  return item.label.replace(/\n/g, ' ');
}

export function compactLabel(item: NavItem): string {
  return COMPACT_NAV_LABELS[item.key] ?? oneLineLabel(item);
}

/**
 * The entries the user may open, in the user's order, the pinned ones last. `tabOrder` is taken as the
 * settings page saved it; keys it does not name go after those it does, in table order.
 */
export function visibleNavItems(
  hasFeature: (name: string) => boolean,
  tabOrder: readonly string[] | null | undefined,
  supervisorViews: readonly string[] = [],
  hasKnowledgeBases = false,
): NavItem[] {
  const softphone = hasFeature('softphone');
  const kept = NAV_ITEMS.filter((item) => {
    const allowed = item.key === 'knowledge' ? hasKnowledgeBases : hasFeature(item.feature);
    if (!allowed) return false;
    // The softphone entry already leads to the recent calls.
    if (item.key === 'call_history' && softphone) return false;
    return !item.view || supervisorViews.includes(item.view);
  });
  const unpinned = kept.filter((item) => !item.pinned);
  const pinned = kept.filter((item) => item.pinned);

  const order = Array.isArray(tabOrder) ? tabOrder : [];
  if (order.length > 0) {
    const rank = (item: NavItem) => {
      const at = order.indexOf(item.key);
      return at < 0 ? Number.POSITIVE_INFINITY : at;
    };
    // Array.prototype.sort is stable, so entries of equal rank keep their table order.
    unpinned.sort((a, b) => {
      const ra = rank(a);
      const rb = rank(b);
      return ra === rb ? 0 : ra < rb ? -1 : 1;
    });
  }
  return [...unpinned, ...pinned];
}

export function isNavItemActive(item: NavItem, pathname: string): boolean {
  return matchPath({ path: item.path, end: item.end === true }, pathname) !== null;
}

/** What the entries' counts are made of. */
export interface NavCounts {
  internalUnread: number;
  externalUnread: number;
  voicemailUnread: number;
  missedUnseen: number;
}

export function navBadge(key: NavKey, counts: NavCounts): number {
  switch (key) {
    case 'chat':
      return counts.internalUnread;
    case 'chat_external':
      return counts.externalUnread;
    case 'voicemail':
      return counts.voicemailUnread;
    case 'softphone':
    case 'call_history':
      return counts.missedUnseen;
    default:
      return 0;
  }
}

export type NavDot = 'primary' | 'amber' | 'green';

/** The agent entry's dot: what the agent is doing now wins over the queue state. */
export function agentNavDot(state: string, activity: string | null | undefined): NavDot | null {
  if (activity === 'in_call') return 'primary';
  if (activity === 'ringing') return 'amber';
  if (state === 'available') return 'green';
  if (state === 'paused') return 'amber';
  return null;
}

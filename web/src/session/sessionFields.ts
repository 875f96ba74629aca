/**
 * What the session holds: its fields and actions, the members of the record persisted under
 * "qev-uc-auth" with the shape each is read back through, the fields of a new session, and the readers of
 * the sign-in context's features, Teams permission and update channel.
 */
import type { ChatConversation, ChatMessage } from './records/chat';
import { bool, choice, isRecord, label, list, optional, text, type Shape } from '../core/guard/shape';
import type { Contact } from './records/contact';

export const SESSION_STORAGE_KEY = 'qev-uc-auth';
export const SESSION_RECORD_VERSION = 2;

export type Theme = 'light' | 'dark';
export type UpdateChannel = 'stable' | 'beta';
export type SsoProvider = 'microsoft' | 'google';

export interface PendingDial {
  number: string;
  /** Milliseconds since the epoch. */
  at: number;
}

export interface SipCredentialsInput {
  extension: string;
  username: string;
  /** The wrapped password as the server sends it. */
  password: string;
  server: string;
  domain: string;
  transport?: string;
}

/**
 * The SIP credentials of a profile answer's `sip` object, as the sign-in and the later refresh both store
 * them. A number (an extension sent unquoted) counts as its text; anything else that is not text, as empty.
 */
export function sipCredentialsOf(sip: Record<string, unknown>): SipCredentialsInput {
  const text = (value: unknown) =>
    typeof value === 'string'
      ? value
      : typeof value === 'number' && Number.isFinite(value)
        ? String(value)
        : '';
  return {
    extension: text(sip.extension),
    username: text(sip.username),
    password: text(sip.password),
    server: text(sip.server),
    domain: text(sip.domain),
    transport: text(sip.transport),
  };
}

export interface SessionFields {
  apiBaseUrl: string;
  accessToken: string | null;
  refreshToken: string | null;
  userName: string;
  userEmail: string;
  sipExtension: string;
  sipUsername: string;
  sipEncryptedPassword: string;
  sipServer: string;
  sipDomain: string;
  features: string[];
  tenantFeatures: string[] | null;
  teamsAllowed: boolean;
  updateChannel: UpdateChannel;
  agentNumber: string | null;
  coordinationWS: string;
  tabOrder: string[];
  theme: Theme;
  focusOnCall: boolean;
  focusOnChat: boolean;
  lastSso: SsoProvider | null;
  rememberPassword: boolean;
  savedEmail: string;
  savedPassword: string;
  savedPasswordServer: string;
  autoLogin: boolean;
  pendingDial: PendingDial | null;
  contacts: Contact[];
  presenceMap: Record<string, string>;
  sessionKickedMessage: string | null;
  voicemailUnread: number;
  agentSessionActive: boolean;
  agentStateStartedAt: string | null;
  chatConversations: ChatConversation[];
  chatMessages: Record<number, ChatMessage[]>;
  activeConversationId: number | null;
  pendingChatNavigation: boolean;
}

export interface SessionActions {
  setApiBaseUrl(url: string): void;
  setTokens(access: string | null, refresh: string | null): void;
  setUserInfo(name: string, email: string): void;
  setSIPCredentials(sip: SipCredentialsInput): void;
  setFeatures(features: string[]): void;
  setTenantFeatures(features: string[] | null): void;
  setAgentNumber(value: string | null): void;
  setAgentSessionActive(value: boolean): void;
  setAgentStateStartedAt(value: string | null): void;
  setCoordinationWS(value: string): void;
  setTabOrder(value: string[]): void;
  setFocusOnCall(value: boolean): void;
  setFocusOnChat(value: boolean): void;
  setTeamsAllowed(value: boolean): void;
  setUpdateChannel(value: UpdateChannel): void;
  setTheme(value: Theme): void;
  setContacts(value: Contact[]): void;
  setPresenceMap(value: Record<string, string>): void;
  setSessionKickedMessage(value: string | null): void;
  setAutoLogin(value: boolean): void;
  setLastSso(value: SsoProvider | null): void;
  /** A non-empty number is stamped with the current time; anything else clears the pending dial. */
  setPendingDial(number?: string | null): void;
  setPresence(extension: string, state: string): void;
  setRememberPassword(remember: boolean, email?: string, password?: string, server?: string): void;
  logout(source?: string): void;
  hasFeature(name: string): boolean;
  isAuthenticated(): boolean;
  /**
   * Replaces the conversation list. Given the `chatListMark` taken when the list was asked for, the server's
   * unread counts win except for conversations whose count a message raised since, and its last message, last
   * activity and customer's last message win except where a message recorded since is newer; without the
   * mark the higher local count and the newer facts win everywhere.
   */
  setChatConversations(list: ChatConversation[], askedAt?: number): void;
  /** One more unread message in a conversation, remembered against list loads already under way. */
  bumpChatUnread(conversationId: number): void;
  setActiveConversation(id: number | null): void;
  addChatMessage(message: ChatMessage): void;
  setChatMessages(conversationId: number, list: ChatMessage[]): void;
  updateChatMessages(conversationId: number, fn: (list: ChatMessage[]) => ChatMessage[]): void;
  markChatRead(conversationId: number): void;
  removeChatMessage(messageId: number, conversationId: number): void;
  updateConversationLastMessage(conversationId: number, message: ChatMessage): void;
}

export type SessionState = SessionFields & SessionActions;

/** The members of the persisted record, in the order they are written. */
export const PERSISTED_FIELDS = [
  'tabOrder',
  'theme',
  'focusOnCall',
  'focusOnChat',
  'apiBaseUrl',
  'accessToken',
  'refreshToken',
  'userName',
  'userEmail',
  'sipExtension',
  'sipUsername',
  'sipEncryptedPassword',
  'sipServer',
  'sipDomain',
  'features',
  'tenantFeatures',
  'teamsAllowed',
  'updateChannel',
  'agentNumber',
  'coordinationWS',
  'lastSso',
  'rememberPassword',
  'savedEmail',
  'savedPasswordServer',
  'autoLogin',
] as const satisfies ReadonlyArray<keyof SessionFields>;

const storedText = text('body');
const storedFlag = bool;

/**
 * What each persisted field may hold when it is read back: local storage is written by older versions and
 * can be changed by hand, and a value of another type would reach every screen that shows it.
 */
export const PERSISTED_SHAPES: Record<(typeof PERSISTED_FIELDS)[number], Shape> = {
  tabOrder: list(text('code')),
  theme: choice<Theme>('light', 'dark'),
  focusOnCall: storedFlag,
  focusOnChat: storedFlag,
  apiBaseUrl: storedText,
  accessToken: optional(storedText),
  refreshToken: optional(storedText),
  userName: text('name'),
  userEmail: text('name'),
  sipExtension: text('code'),
  sipUsername: text('code'),
  sipEncryptedPassword: storedText,
  sipServer: storedText,
  sipDomain: storedText,
  features: list(text('code')),
  tenantFeatures: optional(list(text('code'))),
  teamsAllowed: storedFlag,
  updateChannel: choice<UpdateChannel>('stable', 'beta'),
  agentNumber: optional(label('code')),
  coordinationWS: storedText,
  lastSso: optional(choice<SsoProvider>('microsoft', 'google')),
  rememberPassword: storedFlag,
  savedEmail: text('name'),
  savedPasswordServer: storedText,
  autoLogin: storedFlag,
};

export function defaultSessionFields(): SessionFields {
  return {
    apiBaseUrl: '',
    accessToken: null,
    refreshToken: null,
    userName: '',
    userEmail: '',
    sipExtension: '',
    sipUsername: '',
    sipEncryptedPassword: '',
    sipServer: '',
    sipDomain: '',
    features: [],
    tenantFeatures: null,
    teamsAllowed: false,
    updateChannel: 'stable',
    agentNumber: null,
    coordinationWS: '',
    tabOrder: [],
    theme: 'light',
    focusOnCall: false,
    focusOnChat: false,
    lastSso: null,
    rememberPassword: false,
    savedEmail: '',
    savedPassword: '',
    savedPasswordServer: '',
    autoLogin: false,
    pendingDial: null,
    contacts: [],
    presenceMap: {},
    sessionKickedMessage: null,
    voicemailUnread: 0,
    agentSessionActive: false,
    agentStateStartedAt: null,
    chatConversations: [],
    chatMessages: {},
    activeConversationId: null,
    pendingChatNavigation: false,
  };
}

export type Json = Record<string, unknown>;

export function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/** The tenant features of a sign-in context: the names set exactly to true, sorted; null for anything else. */
export function toFeatureList(value: unknown): string[] | null {
  if (!isRecord(value)) return null;
  return Object.keys(value)
    .filter((name) => value[name] === true)
    .sort();
}

/** A tenant feature is allowed when none were delivered (null) or the list names it. */
export function tenantFeatureAllowed(tenantFeatures: unknown, name: string): boolean {
  return !Array.isArray(tenantFeatures) || tenantFeatures.includes(name);
}

/** Whether the Teams companion may drive this user's phone, as decided at sign-in. */
export function teamsAllowedAtSignIn(features: readonly string[], context: unknown): boolean {
  if (!isRecord(context) || !features.includes('softphone')) return false;
  const apps = context.quilmo_apps;
  const tenant = context.tenant_features;
  return Array.isArray(apps) && apps.includes('teams') && isRecord(tenant) && !!tenant.teams;
}

export function updateChannelOf(context: unknown): UpdateChannel {
  return isRecord(context) && context.update_channel === 'beta' ? 'beta' : 'stable';
}

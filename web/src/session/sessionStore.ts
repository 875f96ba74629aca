/**
 * The one store of the signed-in session. It is restored synchronously from local storage when this module
 * is evaluated, so that the REST client, the hub and the routes read a settled session in their first step.
 *
 * Secrets never go to local storage: the remembered password and the refresh token live in the operating
 * system's protected credential store (main window only), and the wrapped SIP password lives in memory only,
 * since it is fetched again before every connect.
 */
import { create } from 'zustand';
import type { ChatConversation, ChatMessage } from './records/chat';
import { APP_PRODUCT_NAME, CLIENT_TYPE } from '../core/config';
import {
  CREDENTIAL_NAMES,
  deleteCredential,
  readCredential,
  writeCredential,
  type CredentialName,
} from '../core/host/credentials';
import { getCurrentWindow } from '../core/host/index';
import { appLog } from '../core/log/appLog';
import {
  bool,
  checkStored,
  choice,
  isRecord,
  label,
  list,
  optional,
  text,
  type Shape,
} from '../core/guard/shape';
import type { Contact } from './records/contact';

export { APP_PRODUCT_NAME, CLIENT_TYPE };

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
const PERSISTED_SHAPES: Record<(typeof PERSISTED_FIELDS)[number], Shape> = {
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

type Json = Record<string, unknown>;

function nonEmptyText(value: unknown): value is string {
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

// --- Loading -------------------------------------------------------------------------------------------

interface LoadResult {
  fields: SessionFields;
  /** The record must be written again at once (migrated, or a secret left it). */
  rewrite: boolean;
  /** Secrets found in an old record, to move into the protected store. */
  movedPassword: string | null;
  movedRefreshToken: string | null;
}

function readStoredRecord(): Json | null {
  let text: string | null;
  try {
    text = localStorage.getItem(SESSION_STORAGE_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return isRecord(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

function loadSession(mainWindow: boolean): LoadResult {
  const fields = defaultSessionFields();
  const result: LoadResult = { fields, rewrite: false, movedPassword: null, movedRefreshToken: null };
  const record = readStoredRecord();
  if (!record) return result;

  const state: Json = isRecord(record.state) ? { ...record.state } : {};
  if (record.version !== SESSION_RECORD_VERSION) {
    const version = typeof record.version === 'number' ? record.version : 0;
    if (version < 1) state.theme = 'light';
    if (version < 2 && nonEmptyText(state.savedPassword) && !('savedPasswordServer' in state)) {
      state.savedPasswordServer = typeof state.apiBaseUrl === 'string' ? state.apiBaseUrl : '';
    }
    result.rewrite = true;
  }

  if (nonEmptyText(state.savedPassword)) {
    result.movedPassword = state.savedPassword;
    result.rewrite = true;
  }
  delete state.savedPassword;

  // Written by versions that kept these secrets in the record.
  if (nonEmptyText(state.refreshToken)) {
    result.movedRefreshToken = state.refreshToken;
    result.rewrite = true;
  }
  if (nonEmptyText(state.sipEncryptedPassword)) result.rewrite = true;

  const target = fields as unknown as Json;
  for (const key of PERSISTED_FIELDS) {
    if (!(key in state)) continue;
    // A value of another type keeps the field's default; the rest of the record still counts.
    const checked = checkStored(PERSISTED_SHAPES[key], state[key]);
    if (checked.ok) target[key] = checked.value === undefined ? null : checked.value;
    else result.rewrite = true;
  }
  fields.refreshToken = null;
  if (!mainWindow) {
    // Other windows make no REST calls and may not reach the credential store: they keep no secrets.
    fields.sipEncryptedPassword = '';
    result.movedPassword = null;
    result.movedRefreshToken = null;
    result.rewrite = false;
  } else {
    fields.refreshToken = result.movedRefreshToken;
    if (result.movedPassword) fields.savedPassword = result.movedPassword;
  }
  return result;
}

function recordText(state: SessionFields): string {
  const out: Json = {};
  for (const key of PERSISTED_FIELDS) out[key] = state[key];
  out.refreshToken = null;
  out.sipEncryptedPassword = '';
  return JSON.stringify({ state: out, version: SESSION_RECORD_VERSION });
}

function writeRecord(state: SessionFields): void {
  try {
    localStorage.setItem(SESSION_STORAGE_KEY, recordText(state));
  } catch {
    // Storage full or blocked: the session still works for this run.
  }
}

function reportCredentialFailure(
  op: 'read' | 'write' | 'delete',
  name: CredentialName,
  error: unknown,
): void {
  appLog.warn('credential_store_failed', {
    op,
    name,
    message: error instanceof Error ? error.message : String(error),
  });
}

// --- The store -----------------------------------------------------------------------------------------

const isMainWindow = getCurrentWindow().label === 'main';
const loaded = loadSession(isMainWindow);

/** What the protected store holds for the refresh token, as far as this window knows. */
let storedRefreshToken: string | null | undefined = loaded.movedRefreshToken ?? undefined;

/**
 * What outlives a sign-out: the server, the remembered sign-in, the notice of a forced sign-out and this
 * window's own settings. Everything else goes back to its default, so the next user of this window sees
 * nothing of the previous one (directory, presence, badge, chats), a field added later included.
 */
const KEPT_AT_SIGN_OUT: ReadonlySet<keyof SessionFields> = new Set<keyof SessionFields>([
  'apiBaseUrl',
  'tabOrder',
  'theme',
  'focusOnCall',
  'focusOnChat',
  'lastSso',
  'rememberPassword',
  'savedEmail',
  'savedPassword',
  'savedPasswordServer',
  'autoLogin',
  'sessionKickedMessage',
]);

function signedOutFields(): Partial<SessionFields> {
  return Object.fromEntries(
    Object.entries(defaultSessionFields()).filter(
      ([key]) => !KEPT_AT_SIGN_OUT.has(key as keyof SessionFields),
    ),
  ) as Partial<SessionFields>;
}

function timeOf(value: string | null | undefined): number {
  const at = typeof value === 'string' ? Date.parse(value) : NaN;
  return Number.isNaN(at) ? 0 : at;
}

function lastActivityOf(conversation: ChatConversation): number {
  return timeOf(conversation.last_activity);
}

function isCustomerMessage(message: ChatMessage): boolean {
  if (message.sender_kind != null) return message.sender_kind === 'customer';
  return !message.sender_ext_id && !message.is_bot && message.message_type !== 'system';
}

// Unread counts raised by live messages, by conversation, against a counter that list loads read when they
// start: a load that began before a raise must not take it back, one that began after may. The same holds
// for the facts a live message moves forward (last message, last activity, the customer's last message).
let chatListSeq = 0;
const unreadBumps = new Map<number, number>();
const factMoves = new Map<number, number>();

/** The server's record, except where what this client already knows is newer. */
function withNewerFacts(known: ChatConversation, incoming: ChatConversation): ChatConversation {
  let next = incoming;
  const knownAt = lastActivityOf(known);
  const incomingAt = lastActivityOf(incoming);
  const knownLastId = known.last_message?.id ?? 0;
  const incomingLastId = incoming.last_message?.id ?? 0;
  if (knownAt > incomingAt || (knownAt === incomingAt && knownLastId > incomingLastId)) {
    next = { ...next, last_activity: known.last_activity, last_message: known.last_message };
  }
  const knownCustomer = known.metadata?.last_customer_message_at;
  if (timeOf(knownCustomer) > timeOf(incoming.metadata?.last_customer_message_at)) {
    next = { ...next, metadata: { ...(incoming.metadata ?? {}), last_customer_message_at: knownCustomer } };
  }
  return next;
}

/** The mark a conversation-list load takes when it starts (see `setChatConversations`). */
export function chatListMark(): number {
  return chatListSeq;
}

export const useSessionStore = create<SessionState>()((set, get) => ({
  ...loaded.fields,

  setApiBaseUrl: (apiBaseUrl) => set({ apiBaseUrl }),
  setTokens: (accessToken, refreshToken) => set({ accessToken, refreshToken }),
  setUserInfo: (userName, userEmail) => set({ userName, userEmail }),
  setSIPCredentials: (sip) =>
    set({
      sipExtension: sip.extension,
      sipUsername: sip.username,
      sipEncryptedPassword: sip.password,
      sipServer: sip.server,
      sipDomain: sip.domain,
    }),
  setFeatures: (features) => set({ features }),
  setTenantFeatures: (tenantFeatures) => set({ tenantFeatures }),
  setAgentNumber: (agentNumber) => set({ agentNumber }),
  setAgentSessionActive: (agentSessionActive) => set({ agentSessionActive }),
  setAgentStateStartedAt: (agentStateStartedAt) => set({ agentStateStartedAt }),
  setCoordinationWS: (coordinationWS) => set({ coordinationWS }),
  setTabOrder: (tabOrder) => set({ tabOrder }),
  setFocusOnCall: (focusOnCall) => set({ focusOnCall }),
  setFocusOnChat: (focusOnChat) => set({ focusOnChat }),
  setTeamsAllowed: (teamsAllowed) => set({ teamsAllowed }),
  setUpdateChannel: (updateChannel) => set({ updateChannel }),
  setTheme: (theme) => set({ theme }),
  setContacts: (contacts) => set({ contacts }),
  setPresenceMap: (presenceMap) => set({ presenceMap }),
  setSessionKickedMessage: (sessionKickedMessage) => set({ sessionKickedMessage }),
  setAutoLogin: (autoLogin) => set({ autoLogin }),
  setLastSso: (lastSso) => set({ lastSso }),
  setPendingDial: (number) => set({ pendingDial: number ? { number, at: Date.now() } : null }),
  setPresence: (extension, state) => set({ presenceMap: { ...get().presenceMap, [extension]: state } }),

  setRememberPassword: (remember, email, password, server) => {
    const keepPassword = remember && !!password;
    set({
      rememberPassword: remember,
      savedEmail: remember && email ? email : '',
      savedPassword: keepPassword ? (password as string) : '',
      savedPasswordServer: keepPassword ? (server ?? '') : '',
      autoLogin: remember ? get().autoLogin : false,
    });
    if (!isMainWindow) return;
    const name = CREDENTIAL_NAMES.savedPassword;
    if (keepPassword) {
      writeCredential(name, password as string).catch((e: unknown) =>
        reportCredentialFailure('write', name, e),
      );
    } else {
      deleteCredential(name).catch((e: unknown) => reportCredentialFailure('delete', name, e));
    }
  },

  logout: (source) => {
    appLog.info('app_logout', { source: source || 'unknown' });
    unreadBumps.clear();
    factMoves.clear();
    set(signedOutFields());
  },

  hasFeature: (name) => {
    const { features } = get();
    return Array.isArray(features) && features.includes(name);
  },
  isAuthenticated: () => nonEmptyText(get().accessToken),

  setChatConversations: (list, askedAt) => {
    const existing = new Map(get().chatConversations.map((c) => [c.id, c]));
    const since = (moves: Map<number, number>, id: number) =>
      askedAt === undefined || (moves.get(id) ?? 0) > askedAt;
    let keptFacts = false;
    const next = list.map((incoming) => {
      const known = existing.get(incoming.id);
      if (!known || known === incoming) return incoming;
      let merged = incoming;
      if (since(unreadBumps, incoming.id) && (known.unread_count ?? 0) > (incoming.unread_count ?? 0)) {
        merged = { ...merged, unread_count: known.unread_count };
      }
      if (since(factMoves, incoming.id)) {
        const newer = withNewerFacts(known, merged);
        if (newer !== merged) keptFacts = true;
        merged = newer;
      }
      return merged;
    });
    // A kept last activity may put a conversation above where the answer had it.
    if (keptFacts) next.sort((a, b) => lastActivityOf(b) - lastActivityOf(a));
    set({ chatConversations: next });
  },
  bumpChatUnread: (conversationId) => {
    chatListSeq += 1;
    unreadBumps.set(conversationId, chatListSeq);
    set({
      chatConversations: get().chatConversations.map((c) =>
        c.id === conversationId ? { ...c, unread_count: (c.unread_count ?? 0) + 1 } : c,
      ),
    });
  },
  setActiveConversation: (activeConversationId) => set({ activeConversationId }),
  addChatMessage: (message) => {
    const messages = get().chatMessages;
    const list = messages[message.conversation_id] ?? [];
    if (list.some((m) => m.id === message.id)) return;
    set({ chatMessages: { ...messages, [message.conversation_id]: [...list, message] } });
  },
  setChatMessages: (conversationId, list) =>
    set({ chatMessages: { ...get().chatMessages, [conversationId]: list } }),
  updateChatMessages: (conversationId, fn) => {
    const messages = get().chatMessages;
    const list = messages[conversationId];
    if (!list) return;
    const next = fn(list);
    if (next === list) return;
    set({ chatMessages: { ...messages, [conversationId]: next } });
  },
  markChatRead: (conversationId) =>
    set({
      chatConversations: get().chatConversations.map((c) =>
        c.id === conversationId ? { ...c, unread_count: 0 } : c,
      ),
    }),
  removeChatMessage: (messageId, conversationId) => {
    const messages = get().chatMessages;
    const list = messages[conversationId] ?? [];
    set({ chatMessages: { ...messages, [conversationId]: list.filter((m) => m.id !== messageId) } });
  },
  updateConversationLastMessage: (conversationId, message) => {
    chatListSeq += 1;
    factMoves.set(conversationId, chatListSeq);
    const updated = get().chatConversations.map((c) => {
      if (c.id !== conversationId) return c;
      const next: ChatConversation = {
        ...c,
        last_message: {
          id: message.id,
          content: message.content,
          sender_name: message.sender_name ?? '',
          created_at: message.created_at,
          message_type: message.message_type,
        },
        last_activity: message.created_at,
      };
      if (isCustomerMessage(message) && c.channel_type !== 'internal') {
        next.metadata = { ...(c.metadata ?? {}), last_customer_message_at: message.created_at };
      }
      return next;
    });
    set({ chatConversations: updated.sort((a, b) => lastActivityOf(b) - lastActivityOf(a)) });
  },
}));

// --- Persistence and the protected store (main window only) --------------------------------------------

function syncRefreshSecret(token: string | null): void {
  if (token === storedRefreshToken) return;
  storedRefreshToken = token;
  const name = CREDENTIAL_NAMES.refreshToken;
  if (nonEmptyText(token)) {
    writeCredential(name, token).catch((e: unknown) => reportCredentialFailure('write', name, e));
  } else {
    deleteCredential(name).catch((e: unknown) => reportCredentialFailure('delete', name, e));
  }
}

function loadSecrets(): Promise<void> {
  const reads: Promise<void>[] = [];
  const state = useSessionStore.getState();

  if (loaded.movedPassword) {
    const name = CREDENTIAL_NAMES.savedPassword;
    writeCredential(name, loaded.movedPassword).catch((e: unknown) =>
      reportCredentialFailure('write', name, e),
    );
  } else if (state.rememberPassword === true && nonEmptyText(state.savedPasswordServer)) {
    const name = CREDENTIAL_NAMES.savedPassword;
    reads.push(
      readCredential(name).then(
        (password) => {
          const now = useSessionStore.getState();
          // A sign-in that ran meanwhile has its own answer.
          if (password && now.rememberPassword && now.savedPassword === '') {
            useSessionStore.setState({ savedPassword: password });
          }
        },
        (e: unknown) => reportCredentialFailure('read', name, e),
      ),
    );
  }

  if (loaded.movedRefreshToken) {
    const name = CREDENTIAL_NAMES.refreshToken;
    writeCredential(name, loaded.movedRefreshToken).catch((e: unknown) =>
      reportCredentialFailure('write', name, e),
    );
  } else if (nonEmptyText(state.accessToken)) {
    const name = CREDENTIAL_NAMES.refreshToken;
    const access = state.accessToken;
    reads.push(
      readCredential(name).then(
        (token) => {
          const now = useSessionStore.getState();
          if (!token || now.accessToken !== access || now.refreshToken !== null) return;
          storedRefreshToken = token;
          useSessionStore.setState({ refreshToken: token });
        },
        (e: unknown) => reportCredentialFailure('read', name, e),
      ),
    );
  }
  return Promise.all(reads).then(() => undefined);
}

let secretsLoaded: Promise<void> = Promise.resolve();

if (isMainWindow) {
  useSessionStore.subscribe((state, previous) => {
    // Chat, presence and other in-memory changes come many per second; only a persisted field rewrites.
    if (PERSISTED_FIELDS.some((key) => state[key] !== previous[key])) writeRecord(state);
    // A sign-out also clears an entry whose read at load has not come back yet.
    const signedOut = !!previous.accessToken && !state.accessToken;
    if (state.refreshToken !== previous.refreshToken || signedOut) syncRefreshSecret(state.refreshToken);
  });
  if (loaded.rewrite) writeRecord(useSessionStore.getState());
  secretsLoaded = loadSecrets();
}

/**
 * Settles once the secrets kept outside local storage (the remembered password, the refresh token) have been
 * read at load; the sign-in page and the automatic sign-in wait for it. It never rejects.
 */
export function whenSessionSecretsLoaded(): Promise<void> {
  return secretsLoaded;
}

// The host's own end-to-end checks (flag set by the host only when started for them) drive the session
// from outside the process.
declare global {
  interface Window {
    __qlmSession?: unknown;
  }
}
if (typeof window !== 'undefined' && window.__QLM_E2E__) {
  window.__qlmSession = { store: useSessionStore, secretsLoaded: whenSessionSecretsLoaded };
}

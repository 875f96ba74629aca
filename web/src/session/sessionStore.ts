/**
 * The one store of the signed-in session. It is restored synchronously from local storage when this module
 * is evaluated, so that the REST client, the hub and the routes read a settled session in their first step.
 *
 * Secrets never go to local storage: the remembered password and the refresh token live in the operating
 * system's protected credential store (main window only), and the wrapped SIP password lives in memory only,
 * since it is fetched again before every connect.
 *
 * What the session holds and how its record is read back live beside it (sessionFields, sessionRecord);
 * here the store itself, its chat slice's rules, and the protected store's secrets.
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
  PERSISTED_FIELDS,
  type SessionFields,
  type SessionState,
  defaultSessionFields,
  nonEmptyText,
} from './sessionFields';
import { loadSession, writeRecord } from './sessionRecord';

export { APP_PRODUCT_NAME, CLIENT_TYPE };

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

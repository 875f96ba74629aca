import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation, ChatMessage } from './records/chat';
import { installHostStub } from '../test/hostStub';

const KEY = 'qev-uc-auth';

interface Options {
  record?: unknown;
  label?: string;
  vault?: Record<string, string>;
  /** Makes the named credential operations fail. */
  failing?: string[];
}

/** Evaluates the store module afresh, as a new window's document would. */
async function openWindow({ record, label = 'main', vault = {}, failing = [] }: Options = {}) {
  vi.resetModules();
  localStorage.clear();
  if (record !== undefined)
    localStorage.setItem(KEY, typeof record === 'string' ? record : JSON.stringify(record));
  const host = await import('../core/host/index');
  const stub = installHostStub(label, host.setHostTransport);
  const secrets = new Map(Object.entries(vault));
  const ops: string[] = [];
  for (const op of ['get', 'set', 'delete'] as const) {
    stub.transport.handle(`plugin:credentials|${op}`, (args) => {
      ops.push(`${op} ${String(args.name)}`);
      if (failing.includes(op)) throw new Error('no secret service');
      if (op === 'get') return secrets.get(String(args.name)) ?? null;
      if (op === 'set') secrets.set(String(args.name), String(args.value));
      else secrets.delete(String(args.name));
      return null;
    });
  }
  const mod = await import('./sessionStore');
  const fields = await import('./sessionFields');
  await mod.whenSessionSecretsLoaded();
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return {
    ...mod,
    ...fields,
    store: mod.useSessionStore,
    log: stub,
    secrets,
    ops,
    settle,
    stored: () => JSON.parse(localStorage.getItem(KEY) ?? 'null'),
  };
}

const signedInRecord = (state: Record<string, unknown> = {}) => ({
  state: {
    apiBaseUrl: 'https://pbx.example.com',
    accessToken: 'access-1',
    refreshToken: null,
    userName: 'Ana',
    userEmail: 'ana@example.com',
    ...state,
  },
  version: 2,
});

afterEach(() => {
  localStorage.clear();
});

describe('the persisted record', () => {
  it('is written in the fixed member order with version 2, and keeps every secret out of local storage', async () => {
    const w = await openWindow();
    const s = w.store.getState();
    s.setApiBaseUrl('https://pbx.example.com');
    s.setTokens('access-xyz', 'refresh-secret-123');
    s.setSIPCredentials({
      extension: '1001',
      username: 'u1001',
      password: 'wrapped-sip-secret',
      server: 'wss://sip',
      domain: 'sip.local',
      transport: 'wss',
    });
    s.setRememberPassword(true, 'ana@example.com', 'my-password-1', 'https://pbx.example.com');
    await w.settle();

    const stored = w.stored();
    expect(Object.keys(stored)).toEqual(['state', 'version']);
    expect(stored.version).toBe(2);
    expect(Object.keys(stored.state)).toEqual([...w.PERSISTED_FIELDS]);
    expect(stored.state).toMatchObject({
      refreshToken: null,
      sipEncryptedPassword: '',
      sipExtension: '1001',
    });

    // The memory copy is whole; the secrets sit in the protected store only.
    expect(w.store.getState()).toMatchObject({
      refreshToken: 'refresh-secret-123',
      sipEncryptedPassword: 'wrapped-sip-secret',
      savedPassword: 'my-password-1',
    });
    expect(w.secrets.get('refresh-token')).toBe('refresh-secret-123');
    expect(w.secrets.get('saved-password')).toBe('my-password-1');
    const everything = JSON.stringify({ ...localStorage }) + w.log.lines.map((l) => l.message).join('\n');
    for (const secret of ['refresh-secret-123', 'my-password-1', 'wrapped-sip-secret']) {
      expect(everything).not.toContain(secret);
    }
  });

  it.each([
    {
      what: 'version 0 forces the light theme',
      record: { state: { theme: 'dark', apiBaseUrl: 'https://a.example.com' }, version: 0 },
      expected: { theme: 'light', apiBaseUrl: 'https://a.example.com' },
      moved: undefined,
    },
    {
      what: 'no version counts as version 0',
      record: { state: { theme: 'dark' } },
      expected: { theme: 'light' },
      moved: undefined,
    },
    {
      what: 'version 1 gives a remembered password its server and moves it to the protected store',
      record: {
        state: {
          theme: 'dark',
          apiBaseUrl: 'https://b.example.com',
          savedPassword: 'pw-1',
          rememberPassword: true,
        },
        version: 1,
      },
      expected: { theme: 'dark', savedPasswordServer: 'https://b.example.com', savedPassword: 'pw-1' },
      moved: 'pw-1',
    },
    {
      what: 'version 1 keeps a present but empty server empty',
      record: {
        state: { apiBaseUrl: 'https://b.example.com', savedPassword: 'pw-2', savedPasswordServer: '' },
        version: 1,
      },
      expected: { savedPasswordServer: '', savedPassword: 'pw-2' },
      moved: 'pw-2',
    },
    {
      what: 'version 2 with a password in the record still moves it',
      record: { state: { savedPassword: 'pw-3', savedPasswordServer: 'https://c.example.com' }, version: 2 },
      expected: { savedPasswordServer: 'https://c.example.com', savedPassword: 'pw-3' },
      moved: 'pw-3',
    },
  ])('migration: $what', async ({ record, expected, moved }) => {
    const w = await openWindow({ record });
    await w.settle();
    expect(w.store.getState()).toMatchObject(expected);
    const stored = w.stored();
    expect(stored.version).toBe(2);
    expect(Object.keys(stored.state)).toEqual([...w.PERSISTED_FIELDS]);
    expect(stored.state).not.toHaveProperty('savedPassword');
    expect(stored.state.theme).toBe(expected.theme ?? 'light');
    expect(w.secrets.get('saved-password')).toBe(moved);
  });

  it('leaves a current record untouched at load', async () => {
    const text = JSON.stringify({
      state: { theme: 'dark', apiBaseUrl: 'https://pbx.example.com' },
      version: 2,
    });
    const w = await openWindow({ record: text });
    expect(localStorage.getItem(KEY)).toBe(text);
    expect(w.store.getState()).toMatchObject({ theme: 'dark', apiBaseUrl: 'https://pbx.example.com' });
  });

  it('moves a refresh token and a wrapped SIP password out of a record written before they were kept out', async () => {
    const w = await openWindow({
      record: signedInRecord({ refreshToken: 'legacy-refresh', sipEncryptedPassword: 'legacy-wrapped' }),
    });
    await w.settle();
    expect(w.secrets.get('refresh-token')).toBe('legacy-refresh');
    expect(w.stored().state).toMatchObject({ refreshToken: null, sipEncryptedPassword: '' });
    expect(localStorage.getItem(KEY)).not.toContain('legacy-');
    expect(w.store.getState()).toMatchObject({
      refreshToken: 'legacy-refresh',
      sipEncryptedPassword: 'legacy-wrapped',
    });
  });

  it('reads the refresh token and the remembered password from the protected store at load', async () => {
    const w = await openWindow({
      record: signedInRecord({
        rememberPassword: true,
        savedEmail: 'ana@example.com',
        savedPasswordServer: 'https://pbx.example.com',
      }),
      vault: { 'refresh-token': 'r-kept', 'saved-password': 'pw-kept' },
    });
    expect(w.store.getState()).toMatchObject({ refreshToken: 'r-kept', savedPassword: 'pw-kept' });
  });

  it('does not ask for a remembered password without a remembered server, nor for a token while signed out', async () => {
    const w = await openWindow({
      record: { state: { rememberPassword: true, savedPasswordServer: '' }, version: 2 },
      vault: { 'saved-password': 'pw', 'refresh-token': 'r' },
    });
    expect(w.ops).toEqual([]);
    expect(w.store.getState()).toMatchObject({ savedPassword: '', refreshToken: null });
  });

  it('starts empty when the protected store cannot be read', async () => {
    const w = await openWindow({
      record: signedInRecord({ rememberPassword: true, savedPasswordServer: 'https://pbx.example.com' }),
      vault: { 'saved-password': 'pw', 'refresh-token': 'r' },
      failing: ['get'],
    });
    expect(w.store.getState()).toMatchObject({
      savedPassword: '',
      refreshToken: null,
      accessToken: 'access-1',
    });
    expect(w.log.find('credential_store_failed')).toHaveLength(2);
  });

  it.each([
    ['a name that is an object', { userName: { first: 'Ana' } }, { userName: '' }],
    ['features that are a text', { features: 'chat' }, { features: [] }],
    ['a feature that is a number', { features: ['chat', 7] }, { features: [] }],
    ['an unknown theme', { theme: 'purple' }, { theme: 'light' }],
    ['a flag that is a text', { focusOnCall: 'yes' }, { focusOnCall: false }],
    ['a hub address that is a number', { coordinationWS: 443 }, { coordinationWS: '' }],
    ['an agent number that is a list', { agentNumber: ['2001'] }, { agentNumber: null }],
    ['a name of 1 MB', { userName: 'A'.repeat(1_000_000) }, { userName: `${'A'.repeat(200)}…` }],
  ])("reads back %s as the field's default, keeping the rest of the record", async (_, bad, expected) => {
    const w = await openWindow({ record: signedInRecord({ agentNumber: '2001', ...bad }) });
    expect(w.store.getState()).toMatchObject({
      accessToken: 'access-1',
      userEmail: 'ana@example.com',
      ...expected,
    });
  });

  it('ignores a broken record and overwrites it at the next change', async () => {
    const w = await openWindow({ record: '{not json' });
    expect(w.store.getState().apiBaseUrl).toBe('');
    w.store.getState().setTheme('dark');
    expect(w.stored().state.theme).toBe('dark');
  });

  it.each<[string, unknown, string, Record<string, unknown>]>([
    ['text that is no JSON', '{not json', 'stored_session_dropped', { reason: 'unreadable' }],
    ['JSON that is no record', '[1,2]', 'stored_session_dropped', { reason: 'not_a_record' }],
    [
      'a state that is no record',
      { state: 'x', version: 2 },
      'stored_session_dropped',
      { reason: 'no_state' },
    ],
    [
      'fields of the wrong type',
      signedInRecord({ accessToken: 7, userEmail: { secret: 'ana@example.com' }, theme: 'purple' }),
      'stored_session_fields_dropped',
      { fields: ['theme', 'userEmail', 'accessToken'] },
    ],
  ])('says once what it drops of %s: the names, never the values', async (_, record, event, context) => {
    const w = await openWindow({ record });
    const lines = w.log.lines.filter((l) => l.message.startsWith('stored_session'));
    expect(lines).toHaveLength(1);
    expect(lines[0].message.startsWith(`${event} `)).toBe(true);
    const said = JSON.parse(lines[0].message.slice(event.length + 1));
    expect(said.fields ? { fields: [...said.fields].sort() } : said).toEqual(
      'fields' in context ? { fields: [...(context.fields as string[])].sort() } : context,
    );
    expect(lines[0].message).not.toContain('ana@example.com');
    // A toast window reads the same record and says nothing of it.
    const toast = await openWindow({ record, label: 'toast-1' });
    expect(toast.log.lines.filter((l) => l.message.startsWith('stored_session'))).toEqual([]);
  });

  it('says nothing of a record it reads whole', async () => {
    const w = await openWindow({ record: signedInRecord() });
    expect(w.log.lines.filter((l) => l.message.startsWith('stored_session'))).toEqual([]);
  });

  it('is read but never written by a toast window, which keeps no secrets and never asks for them', async () => {
    const text = JSON.stringify(signedInRecord({ refreshToken: 'legacy', sipEncryptedPassword: 'wrapped' }));
    const w = await openWindow({ record: text, label: 'toast-3', vault: { 'refresh-token': 'r' } });
    expect(w.store.getState()).toMatchObject({
      accessToken: 'access-1',
      refreshToken: null,
      sipEncryptedPassword: '',
    });
    w.store.getState().setTheme('dark');
    w.store.getState().setTokens('other', 'other-refresh');
    w.store.getState().logout('coordination_session_kicked');
    await w.settle();
    expect(localStorage.getItem(KEY)).toBe(text);
    expect(w.ops).toEqual([]);
  });
});

describe('actions', () => {
  it('setRememberPassword keeps, trims down or forgets the remembered sign-in', async () => {
    const w = await openWindow();
    const s = () => w.store.getState();
    s().setAutoLogin(true);

    s().setRememberPassword(true, '', '', 'https://x.example.com');
    await w.settle();
    expect(s()).toMatchObject({
      rememberPassword: true,
      savedEmail: '',
      savedPassword: '',
      savedPasswordServer: '',
      autoLogin: true,
    });

    s().setRememberPassword(true, 'a@x.com', 'pw', 'https://x.example.com');
    await w.settle();
    expect(s()).toMatchObject({
      savedEmail: 'a@x.com',
      savedPassword: 'pw',
      savedPasswordServer: 'https://x.example.com',
    });
    expect(w.secrets.get('saved-password')).toBe('pw');

    s().setRememberPassword(false, 'a@x.com', 'pw', 'https://x.example.com');
    await w.settle();
    expect(s()).toMatchObject({
      rememberPassword: false,
      savedEmail: '',
      savedPassword: '',
      savedPasswordServer: '',
      autoLogin: false,
    });
    expect(w.secrets.has('saved-password')).toBe(false);
  });

  it('still stores the remember choice when the protected store refuses the password', async () => {
    const w = await openWindow({ failing: ['set'] });
    w.store.getState().setRememberPassword(true, 'a@x.com', 'pw', 'https://x.example.com');
    await w.settle();
    expect(w.stored().state).toMatchObject({
      rememberPassword: true,
      savedEmail: 'a@x.com',
      savedPasswordServer: 'https://x.example.com',
    });
    expect(localStorage.getItem(KEY)).not.toContain('"pw"');
    expect(w.log.find('credential_store_failed')).toHaveLength(1);
  });

  it('setPendingDial stamps a number with the time and clears on empty', async () => {
    const w = await openWindow();
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    w.store.getState().setPendingDial('5511999');
    expect(w.store.getState().pendingDial).toEqual({ number: '5511999', at: 1_700_000_000_000 });
    w.store.getState().setPendingDial('');
    expect(w.store.getState().pendingDial).toBeNull();
    w.store.getState().setPendingDial('1');
    w.store.getState().setPendingDial();
    expect(w.store.getState().pendingDial).toBeNull();
  });

  it('setPresence changes one extension and keeps the others', async () => {
    const w = await openWindow();
    w.store.getState().setPresenceMap({ '100': 'idle', '101': 'busy' });
    w.store.getState().setPresence('100', 'ringing');
    expect(w.store.getState().presenceMap).toEqual({ '100': 'ringing', '101': 'busy' });
  });

  it('logout clears the session and what the next user must not see, and keeps the rest', async () => {
    const w = await openWindow({
      record: signedInRecord({
        theme: 'dark',
        rememberPassword: true,
        savedEmail: 'ana@example.com',
        savedPasswordServer: 'https://pbx.example.com',
        autoLogin: true,
        lastSso: null,
        tabOrder: ['chat'],
      }),
      vault: { 'refresh-token': 'r-1', 'saved-password': 'pw' },
    });
    const s = w.store.getState();
    s.setSIPCredentials({ extension: '1', username: 'u', password: 'p', server: 's', domain: 'd' });
    s.setFeatures(['chat', 'softphone']);
    s.setTenantFeatures(['wfm']);
    s.setTeamsAllowed(true);
    s.setUpdateChannel('beta');
    s.setAgentNumber('77');
    s.setAgentSessionActive(true);
    s.setAgentStateStartedAt('2025-01-01T00:00:00Z');
    s.setCoordinationWS('wss://hub');
    s.setPendingDial('123');
    s.setContacts([{ id: 1, display_name: 'Bia', extension_number: '200' }]);
    s.setPresence('200', 'busy');
    s.setSessionKickedMessage('kicked');
    s.setChatConversations([{ id: 1, type: 'direct', name: 'Bia', unread_count: 2 }]);
    s.addChatMessage({
      id: 11,
      conversation_id: 1,
      content: 'oi',
      message_type: 'text',
      created_at: '2025-01-01T00:00:00Z',
    });
    s.setActiveConversation(1);
    w.store.setState({ voicemailUnread: 4, pendingChatNavigation: true });

    s.logout();
    await w.settle();

    const after = w.store.getState();
    expect(after).toMatchObject({
      ...w.defaultSessionFields(),
      apiBaseUrl: 'https://pbx.example.com',
      theme: 'dark',
      tabOrder: ['chat'],
      rememberPassword: true,
      savedEmail: 'ana@example.com',
      savedPassword: 'pw',
      savedPasswordServer: 'https://pbx.example.com',
      autoLogin: true,
      sessionKickedMessage: 'kicked',
    });
    expect(after.isAuthenticated()).toBe(false);
    expect(after.hasFeature('chat')).toBe(false);
    expect(w.log.find('app_logout').map((l) => l.message)).toEqual(['app_logout {"source":"unknown"}']);
    expect(w.secrets.has('refresh-token')).toBe(false);
    expect(w.secrets.get('saved-password')).toBe('pw');
    expect(w.stored().state).toMatchObject({ accessToken: null, savedEmail: 'ana@example.com' });
  });

  it('a sign-out while the refresh token is still being read leaves no entry behind', async () => {
    vi.resetModules();
    localStorage.setItem(KEY, JSON.stringify(signedInRecord()));
    const host = await import('../core/host/index');
    const stub = installHostStub('main', host.setHostTransport);
    const secrets = new Map([['refresh-token', 'r-1']]);
    let release: () => void = () => undefined;
    stub.transport.handle(
      'plugin:credentials|get',
      (args) => new Promise((r) => (release = () => r(secrets.get(String(args.name)) ?? null))),
    );
    stub.transport.handle('plugin:credentials|delete', (args) => {
      secrets.delete(String(args.name));
      return null;
    });
    const { useSessionStore, whenSessionSecretsLoaded } = await import('./sessionStore');
    useSessionStore.getState().logout('refresh_failed');
    release();
    await whenSessionSecretsLoaded();
    await new Promise((r) => setTimeout(r, 0));
    expect(useSessionStore.getState().refreshToken).toBeNull();
    expect(secrets.has('refresh-token')).toBe(false);
  });
});

describe('feature rules', () => {
  it('hasFeature compares exactly', async () => {
    const w = await openWindow();
    w.store.getState().setFeatures(['chat']);
    expect(w.store.getState().hasFeature('chat')).toBe(true);
    expect(w.store.getState().hasFeature('Chat')).toBe(false);
  });

  it.each([
    [{ wfm: true, knowledge: true, teams: false }, ['knowledge', 'wfm']],
    [{ wfm: false, knowledge: false }, []],
    [{ wfm: 'true', knowledge: 1 }, []],
    [['wfm'], null],
    [null, null],
    [undefined, null],
    ['wfm', null],
  ])('toFeatureList(%j) → %j', async (input, expected) => {
    const { toFeatureList } = await import('./sessionFields');
    expect(toFeatureList(input)).toEqual(expected);
  });

  it('a tenant feature is allowed when none were delivered or the list names it', async () => {
    const { tenantFeatureAllowed, toFeatureList } = await import('./sessionFields');
    expect(tenantFeatureAllowed(null, 'wfm')).toBe(true);
    expect(tenantFeatureAllowed(['wfm'], 'wfm')).toBe(true);
    expect(tenantFeatureAllowed(toFeatureList({ wfm: false }), 'wfm')).toBe(false);
  });

  it('the Teams permission needs the softphone, the Teams app and the tenant switch', async () => {
    const { teamsAllowedAtSignIn, updateChannelOf } = await import('./sessionFields');
    const ctx = { quilmo_apps: ['teams'], tenant_features: { teams: true } };
    expect(teamsAllowedAtSignIn(['softphone'], ctx)).toBe(true);
    expect(teamsAllowedAtSignIn(['chat'], ctx)).toBe(false);
    expect(teamsAllowedAtSignIn(['softphone'], { ...ctx, quilmo_apps: [] })).toBe(false);
    expect(teamsAllowedAtSignIn(['softphone'], { ...ctx, tenant_features: { teams: false } })).toBe(false);
    expect(updateChannelOf({ update_channel: 'beta' })).toBe('beta');
    expect(updateChannelOf({ update_channel: 'BETA' })).toBe('stable');
  });
});

describe('the chat slice', () => {
  const conv = (id: number, extra: Partial<ChatConversation> = {}): ChatConversation => ({
    id,
    type: 'direct',
    name: `c${id}`,
    ...extra,
  });
  const msg = (id: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
    id,
    conversation_id: 1,
    content: `text ${id}`,
    message_type: 'text',
    created_at: '2025-01-01T10:00:00Z',
    ...extra,
  });

  it('keeps a higher unread count across a reload of the list', async () => {
    const w = await openWindow();
    w.store.getState().setChatConversations([conv(1, { unread_count: 5 }), conv(2, { unread_count: 1 })]);
    w.store
      .getState()
      .setChatConversations([conv(1, { unread_count: 2, name: 'new' }), conv(2, { unread_count: 3 })]);
    expect(w.store.getState().chatConversations).toEqual([
      { id: 1, type: 'direct', unread_count: 5, name: 'new' },
      { id: 2, type: 'direct', unread_count: 3, name: 'c2' },
    ]);
    w.store.getState().markChatRead(1);
    expect(w.store.getState().chatConversations[0].unread_count).toBe(0);
  });

  it('adds a message once, updates and removes by id', async () => {
    const w = await openWindow();
    const s = () => w.store.getState();
    s().addChatMessage(msg(11));
    s().addChatMessage(msg(11));
    s().addChatMessage(msg(12));
    expect(s().chatMessages[1].map((m) => m.id)).toEqual([11, 12]);
    const before = s().chatMessages;
    s().updateChatMessages(1, (l) => l);
    s().updateChatMessages(404, () => [msg(99)]);
    expect(s().chatMessages).toBe(before);
    s().removeChatMessage(11, 1);
    s().removeChatMessage(11, 9);
    expect(s().chatMessages).toMatchObject({ 1: [{ id: 12 }], 9: [] });
  });

  it('records the last message, notes a customer message outside internal chats and sorts newest first', async () => {
    const w = await openWindow();
    const s = () => w.store.getState();
    s().setChatConversations([
      conv(1, {
        channel_type: 'whatsapp',
        last_activity: '2025-01-01T09:00:00Z',
        metadata: { external_phone: '+5511' },
      }),
      conv(2, { channel_type: 'internal', last_activity: '2025-01-01T09:30:00Z' }),
    ]);
    s().updateConversationLastMessage(1, msg(11));
    s().updateConversationLastMessage(2, msg(12, { conversation_id: 2, created_at: '2025-01-01T09:45:00Z' }));
    const [first, second] = s().chatConversations;
    expect(first.id).toBe(1);
    expect(first).toMatchObject({
      last_message: { id: 11, content: 'text 11', sender_name: '', created_at: '2025-01-01T10:00:00Z' },
      last_activity: '2025-01-01T10:00:00Z',
      metadata: { external_phone: '+5511', last_customer_message_at: '2025-01-01T10:00:00Z' },
    });
    expect(second.metadata).toBeUndefined();

    // An agent's message (it has an extension) does not count as the customer's.
    s().updateConversationLastMessage(1, msg(13, { sender_ext_id: 100, created_at: '2025-01-01T11:00:00Z' }));
    expect(s().chatConversations[0].metadata).toMatchObject({
      last_customer_message_at: '2025-01-01T10:00:00Z',
    });
  });
});

import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import { Link, MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { agentApi } from '../../agent/session/agentApi';
import { portalApi } from '../../auth/portalApi';
import { defaultSessionFields } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import { refreshSipCredentials } from '../../session/apiClient';
import { pruneStaleAudioDevices, routeCallAudioOutput } from '../../phone/engine/audio';
import { useCallHistoryStore } from '../../phone/callHistoryStore';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { useMicSystemPolling } from '../../phone/call-ui/useMicSystemPolling';
import { useDashboardsStore } from '../../supervisor/model/dashboardsStore';
import { installHostStub } from '../../test/hostStub';
import { SessionShell } from './SessionShell';

const { started, phone, headless } = await vi.hoisted(async () => {
  const { useEffect } = await import('react');
  const started: string[] = [];
  /** The handles the shell got, newest last; each render makes a new one, as the real hook does. */
  const phone = {
    handles: [] as Array<Record<string, ReturnType<typeof vi.fn>>>,
    connect: null as null | (() => Promise<void>),
    disconnect: null as null | (() => Promise<void>),
  };
  /** A headless component that notes when it started. */
  const headless = (name: string) =>
    function Headless() {
      useEffect(() => {
        started.push(name);
      }, []);
      return null;
    };
  return { started, phone, headless };
});

vi.mock('../../realtime/RealtimeEventRouter', () => ({
  RealtimeEventRouter: headless('RealtimeEventRouter'),
}));
vi.mock('../../agent/session/AgentSessionGuard', () => ({
  AgentSessionGuard: headless('AgentSessionGuard'),
}));
vi.mock('../../supervisor/data/SupervisorScopeLoader', () => ({
  SupervisorScopeLoader: headless('SupervisorScopeLoader'),
}));
vi.mock('../../agent/transcript/LiveTranscriptBridge', () => ({
  LiveTranscriptBridge: headless('LiveTranscriptBridge'),
}));
vi.mock('../../agent/knowledge/KnowledgeBasesLoader', () => ({
  KnowledgeBasesLoader: headless('KnowledgeBasesLoader'),
}));
vi.mock('../../agent/wfm/WfmTodayLoader', () => ({ WfmTodayLoader: headless('WfmTodayLoader') }));
vi.mock('../../chat/IncomingOfferPopup', () => ({ IncomingOfferPopup: headless('IncomingOfferPopup') }));
vi.mock('../../core/ui/FlashHost', () => ({ FlashHost: headless('FlashHost') }));
vi.mock('../../phone/TeamsControlBridge', () => ({ TeamsControlBridge: headless('TeamsControlBridge') }));
vi.mock('../updater/UpdateChecker', () => ({ UpdateChecker: headless('UpdateChecker') }));
vi.mock('../nav/SideRail', () => ({ SideRail: () => <nav data-testid="rail">side</nav> }));
vi.mock('../nav/BottomBar', () => ({ BottomBar: () => <nav data-testid="rail">bottom</nav> }));
vi.mock('../header/AppHeader', () => ({
  AppHeader: ({ onLogout }: { onLogout: () => void }) => (
    <button type="button" onClick={() => void onLogout()}>
      Sair da conta
    </button>
  ),
}));
vi.mock('../../phone/ActiveCallPanel', () => ({ ActiveCallPanel: () => <div data-testid="dock">call</div> }));
vi.mock('../../agent/transcript/PostCallTranscriptDock', () => ({
  PostCallTranscriptDock: () => <div data-testid="dock">transcript</div>,
}));
vi.mock('../../phone/engine/useSip', () => ({
  useSip: () => {
    const handle = {
      connect: vi.fn(() => phone.connect?.() ?? Promise.resolve()),
      disconnect: vi.fn(() => phone.disconnect?.() ?? Promise.resolve()),
      answer: vi.fn(() => Promise.resolve()),
      hangup: vi.fn(() => Promise.resolve()),
    };
    phone.handles.push(handle);
    return { ...handle, isConnected: false, callState: 'idle' };
  },
}));
vi.mock('../../phone/engine/audio', () => ({
  routeCallAudioOutput: vi.fn((id: string) => started.push(`audio-output:${id}`)),
  pruneStaleAudioDevices: vi.fn(async () => void started.push('prune')),
}));
vi.mock('../../phone/call-ui/useMicSystemPolling', async () => {
  const { useEffect: effect } = await import('react');
  return { useMicSystemPolling: vi.fn(() => effect(() => void started.push('mic-polling'), [])) };
});
vi.mock('../../session/apiClient', async (original) => ({
  ...(await original<typeof import('../../session/apiClient')>()),
  refreshSipCredentials: vi.fn(async () => {
    started.push('refresh-sip');
    return true;
  }),
}));
vi.mock('../../auth/portalApi', () => ({
  portalApi: {
    contacts: vi.fn(),
    chatConversations: vi.fn(),
    voicemailSummary: vi.fn(),
  },
}));
vi.mock('../../agent/session/agentApi', () => ({ agentApi: { logout: vi.fn() } }));

const contacts = vi.mocked(portalApi.contacts);
const conversations = vi.mocked(portalApi.chatConversations);
const voicemail = vi.mocked(portalApi.voicemailSummary);
const agentLogout = vi.mocked(agentApi.logout);
const hydrate = vi.fn(async () => undefined);

function Location() {
  return <div data-testid="location">{useLocation().pathname}</div>;
}

function renderShell(path = '/', strict = true) {
  const tree = (
    <MemoryRouter initialEntries={[path]}>
      <Location />
      <Routes>
        <Route path="/" element={<SessionShell />}>
          <Route index element={<div>home</div>} />
          <Route path="chat" element={<Link to="/recents">recents</Link>} />
          <Route path="recents" element={<div>recents page</div>} />
        </Route>
        <Route path="/login" element={<div>login</div>} />
      </Routes>
    </MemoryRouter>
  );
  const wrap = (node: ReactNode) => (strict ? <StrictMode>{node}</StrictMode> : node);
  return render(wrap(tree));
}

const path = () => screen.getByTestId('location').textContent;
const flush = () => act(async () => undefined);
let host: ReturnType<typeof installHostStub>;

let session = 0;
function signIn(features: string[], sip = true) {
  useSessionStore.setState({
    // A new session each time: the queue logout is attempted once per session.
    accessToken: `tok-${++session}`,
    features,
    ...(sip
      ? { sipExtension: '1001', sipServer: 'wss://sip.example.com', sipEncryptedPassword: 'wrapped' }
      : {}),
  });
}

beforeEach(() => {
  host = installHostStub();
  useSessionStore.setState(defaultSessionFields());
  usePhoneStore.setState({ callState: 'idle', registered: false, audioOutputDevice: 'default' });
  useDashboardsStore.setState({ presentation: false });
  useCallHistoryStore.setState({ hydrate });
  started.length = 0;
  phone.handles.length = 0;
  phone.connect = null;
  phone.disconnect = null;
  for (const fn of [contacts, conversations, voicemail]) fn.mockReset().mockResolvedValue({ success: true });
  hydrate.mockClear();
  agentLogout.mockReset().mockResolvedValue({ success: true });
  vi.mocked(refreshSipCredentials).mockClear();
  vi.mocked(routeCallAudioOutput).mockClear();
  vi.mocked(pruneStaleAudioDevices).mockClear();
  vi.mocked(useMicSystemPolling).mockClear();
  Object.defineProperty(navigator, 'mediaDevices', { value: new EventTarget(), configurable: true });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  Reflect.deleteProperty(navigator, 'mediaDevices');
});

describe('session shell start-up', () => {
  it('starts the headless components first, then its own steps in order, and the phone after the SIP refresh', async () => {
    signIn(['softphone', 'chat']);
    renderShell('/', false);
    await flush();
    expect(started).toEqual([
      'RealtimeEventRouter',
      'AgentSessionGuard',
      'SupervisorScopeLoader',
      'LiveTranscriptBridge',
      'KnowledgeBasesLoader',
      'WfmTodayLoader',
      'IncomingOfferPopup',
      'FlashHost',
      'TeamsControlBridge',
      'UpdateChecker',
      'audio-output:default',
      'prune',
      'refresh-sip',
      'mic-polling',
    ]);
    const handle = phone.handles[phone.handles.length - 1];
    expect(handle.connect).toHaveBeenCalledTimes(1);
  });

  it('follows the chosen output and the device changes while it lives', () => {
    signIn(['softphone']);
    const { unmount } = renderShell();
    act(() => usePhoneStore.getState().setAudioOutputDevice('speakers-2'));
    expect(routeCallAudioOutput).toHaveBeenLastCalledWith('speakers-2');

    const prunes = vi.mocked(pruneStaleAudioDevices).mock.calls.length;
    navigator.mediaDevices.dispatchEvent(new Event('devicechange'));
    expect(pruneStaleAudioDevices).toHaveBeenCalledTimes(prunes + 1);
    unmount();
    navigator.mediaDevices.dispatchEvent(new Event('devicechange'));
    expect(pruneStaleAudioDevices).toHaveBeenCalledTimes(prunes + 1);
  });

  it('connects the phone once even when its effects run twice', async () => {
    signIn(['softphone']);
    renderShell();
    await flush();
    expect(refreshSipCredentials).toHaveBeenCalledTimes(1);
    const connects = phone.handles.reduce((n, h) => n + h.connect.mock.calls.length, 0);
    expect(connects).toBe(1);
  });

  it('attempts nothing and logs nothing for a user without SIP credentials', async () => {
    signIn(['softphone'], false);
    renderShell();
    await flush();
    expect(refreshSipCredentials).not.toHaveBeenCalled();
    expect(phone.handles.every((h) => h.connect.mock.calls.length === 0)).toBe(true);
    expect(host.find('sip_autoconnect_failed')).toEqual([]);
  });

  it('logs a failed connection and stays usable', async () => {
    signIn(['softphone']);
    phone.connect = () => Promise.reject(new Error('Missing SIP credentials'));
    renderShell();
    await flush();
    expect(host.find('sip_autoconnect_failed')).toEqual([
      { level: 5, message: 'sip_autoconnect_failed {"message":"Missing SIP credentials"}' },
    ]);
    expect(screen.getByText('home')).toBeInTheDocument();
  });

  it.each<[string[], string[]]>([
    [['contacts'], ['contacts', 'history']],
    [['softphone'], ['contacts', 'history']],
    [['call_history'], ['history']],
    [['chat'], ['contacts', 'conversations']],
    [['voicemail'], ['voicemail']],
    [['supervisor', 'agent', 'settings'], []],
  ])('with %j loads %j, once', async (features, expected) => {
    signIn(features, false);
    renderShell();
    await flush();
    const loaded = [
      ...Array(contacts.mock.calls.length).fill('contacts'),
      ...Array(hydrate.mock.calls.length).fill('history'),
      ...Array(conversations.mock.calls.length).fill('conversations'),
      ...Array(voicemail.mock.calls.length).fill('voicemail'),
    ];
    expect(loaded).toEqual(expected);
  });

  it('puts what the loads bring into the session store and ignores their failures', async () => {
    signIn(['chat', 'voicemail'], false);
    contacts.mockResolvedValue({
      success: true,
      data: [{ id: 7, display_name: 'Lia', extension_number: '1007' }],
    });
    conversations.mockRejectedValue(new Error('offline'));
    voicemail.mockResolvedValue({ success: true, data: { unread: 3 } });
    useSessionStore.setState({ chatConversations: [{ id: 'c1' } as never] });
    renderShell();
    await flush();
    const s = useSessionStore.getState();
    expect(s.contacts.map((c) => c.display_name)).toEqual(['Lia']);
    expect(s.voicemailUnread).toBe(3);
    expect(s.chatConversations).toEqual([{ id: 'c1' }]);
  });
});

describe('session shell while it lives', () => {
  it('answers and rejects a call toast exactly once on the current phone handle', async () => {
    signIn(['softphone'], false);
    renderShell();
    act(() => usePhoneStore.getState().setAudioOutputDevice('other'));
    const current = phone.handles[phone.handles.length - 1];

    await act(async () => host.transport.emitFromHost('toast-answer', null));
    await act(async () => host.transport.emitFromHost('toast-reject', null));
    const answers = phone.handles.reduce((n, h) => n + h.answer.mock.calls.length, 0);
    const hangups = phone.handles.reduce((n, h) => n + h.hangup.mock.calls.length, 0);
    expect([answers, hangups]).toEqual([1, 1]);
    expect(current.answer).toHaveBeenCalledTimes(1);
    expect(current.hangup).toHaveBeenCalledTimes(1);
  });

  it('goes home for a dial link', () => {
    signIn(['softphone', 'call_history'], false);
    renderShell('/chat');
    expect(path()).toBe('/chat');
    act(() => useSessionStore.getState().setPendingDial('+5511999'));
    expect(path()).toBe('/');
  });

  it('turns a chat message that arrived in the background into one move to the chat', () => {
    signIn(['chat'], false);
    renderShell('/recents');
    fireEvent.focus(window);
    expect(path()).toBe('/recents');

    act(() => useSessionStore.setState({ pendingChatNavigation: true }));
    fireEvent.focus(window);
    expect(path()).toBe('/chat');
    expect(useSessionStore.getState().pendingChatNavigation).toBe(false);

    fireEvent.click(screen.getByText('recents'));
    fireEvent.focus(window);
    expect(path()).toBe('/recents');
  });

  it('lays out the wide and compact grids and gives the page the window in presentation mode', () => {
    let width = 1280;
    const listeners = new Set<() => void>();
    vi.stubGlobal('matchMedia', (query: string) => ({
      get matches() {
        const max = /max-width:\s*([\d.]+)px/.exec(query);
        return max ? width <= Number(max[1]) : false;
      },
      addEventListener: (_: string, fn: () => void) => listeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
    }));
    const resize = (next: number) => {
      width = next;
      act(() => listeners.forEach((fn) => fn()));
    };
    signIn(['softphone'], false);
    renderShell();
    const grid = screen.getByTestId('session-shell');
    const chrome = () => screen.getByTestId('rail').parentElement!.parentElement!;

    expect(grid.style.gridTemplateColumns).toBe('108px minmax(0, 1fr)');
    expect(grid.style.gridTemplateRows).toBe('56px minmax(0, 1fr) auto');
    expect(screen.getByTestId('rail').textContent).toBe('side');

    resize(767);
    expect(grid.style.gridTemplateColumns).toBe('minmax(0, 1fr)');
    expect(grid.style.gridTemplateRows).toBe('48px minmax(0, 1fr) auto auto');
    expect(grid.style.gridTemplateAreas).toBe('"top" "content" "dock" "rail"');
    expect(screen.getByTestId('rail').textContent).toBe('bottom');

    act(() => useDashboardsStore.setState({ presentation: true }));
    expect(grid.style.gridTemplateRows).toBe('0 minmax(0, 1fr) auto 0');
    expect(chrome().style.display).toBe('none');

    resize(768);
    expect(grid.style.gridTemplateColumns).toBe('0 minmax(0, 1fr)');
    expect(grid.style.gridTemplateRows).toBe('0 minmax(0, 1fr) auto');
    expect(screen.getByTestId('rail').textContent).toBe('side');

    act(() => useDashboardsStore.setState({ presentation: false }));
    expect(chrome().style.display).toBe('contents');
    expect(grid.style.gridTemplateColumns).toBe('108px minmax(0, 1fr)');
  });

  it.each<[string[], 'idle' | 'ringing', string | null]>([
    [['softphone'], 'ringing', 'call'],
    [['softphone', 'agent'], 'ringing', 'call'],
    [['softphone'], 'idle', 'transcript'],
    [['softphone', 'agent'], 'idle', null],
  ])('with %j and a %s phone the dock shows %s', (features, callState, shown) => {
    signIn(features, false);
    usePhoneStore.setState({ callState });
    renderShell();
    expect(screen.queryByTestId('dock')?.textContent ?? null).toBe(shown);
  });
});

describe('sign-out from the shell', () => {
  /** Notes the moment the session is cleared, alongside the other steps. */
  function noteSessionEnd(steps: string[]) {
    return useSessionStore.subscribe((now, before) => {
      if (before.accessToken && !now.accessToken) steps.push('session-cleared');
    });
  }
  const signOutSources = () => host.find('app_logout').map((l) => l.message);

  it('bounds the queue logout of an agent, then disconnects the phone, clears the session and ends on the sign-in page', async () => {
    vi.useFakeTimers();
    signIn(['softphone', 'agent'], false);
    const steps: string[] = [];
    agentLogout.mockImplementation(() => {
      steps.push('queue-logout');
      return new Promise(() => undefined);
    });
    phone.disconnect = async () => void steps.push('disconnect');
    const stop = noteSessionEnd(steps);
    renderShell();

    fireEvent.click(screen.getByText('Sair da conta'));
    await act(() => vi.advanceTimersByTimeAsync(2_999));
    expect(steps).toEqual(['queue-logout']);
    expect(path()).toBe('/');

    await act(() => vi.advanceTimersByTimeAsync(1));
    stop();
    expect(steps).toEqual(['queue-logout', 'disconnect', 'session-cleared']);
    expect(agentLogout).toHaveBeenCalledTimes(1);
    expect(signOutSources()).toEqual(['app_logout {"source":"app_layout_button"}']);
    expect(path()).toBe('/login');
  });

  it('disconnects the phone before the session is cleared, without a queue logout, for a user without the agent feature', async () => {
    signIn(['softphone'], false);
    const steps: string[] = [];
    phone.disconnect = async () => void steps.push('disconnect');
    const stop = noteSessionEnd(steps);
    renderShell();
    fireEvent.click(screen.getByText('Sair da conta'));
    await flush();
    stop();
    expect(agentLogout).not.toHaveBeenCalled();
    expect(steps).toEqual(['disconnect', 'session-cleared']);
    expect(signOutSources()).toEqual(['app_logout {"source":"app_layout_button"}']);
    expect(path()).toBe('/login');
  });

  it('goes on when the queue logout and the phone fail', async () => {
    signIn(['agent'], false);
    agentLogout.mockRejectedValue(new Error('500'));
    phone.disconnect = () => Promise.reject(new Error('gone'));
    renderShell();
    fireEvent.click(screen.getByText('Sair da conta'));
    await flush();
    expect(agentLogout).toHaveBeenCalledTimes(1);
    expect(useSessionStore.getState().accessToken).toBeNull();
    expect(signOutSources()).toEqual(['app_logout {"source":"app_layout_button"}']);
    expect(path()).toBe('/login');
  });
});

import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { Link, MemoryRouter, Outlet, useLocation } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useKnowledgeStore } from '../../agent/knowledge/knowledgeStore';
import { defaultSessionFields } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import {
  SUPERVISOR_SCOPE_DEFAULTS,
  useSupervisorScopeStore,
} from '../../supervisor/data/supervisorScopeStore';
import { installHostStub } from '../../test/hostStub';
import { AppRoutes } from './AppRoutes';
import { homeRedirectTarget } from './featureHomePaths';

// The pages belong to other parts of the UI; here each only says which one answered.
const { marker, chatMounts } = vi.hoisted(() => ({
  marker: (name: string) => () => <div data-testid="page">{name}</div>,
  chatMounts: [] as string[],
}));
vi.mock('../../auth/pages/LoginPage', () => ({ LoginPage: marker('login') }));
vi.mock('../../auth/pages/ForgotPasswordPage', () => ({ ForgotPasswordPage: marker('forgot') }));
vi.mock('../../auth/pages/ResetPasswordPage', () => ({ ResetPasswordPage: marker('reset') }));
vi.mock('../../phone/toast/ToastWindowPage', () => ({ ToastWindowPage: marker('toast') }));
vi.mock('../../agent/session/AgentPage', () => ({ AgentPage: marker('agent') }));
vi.mock('../settings/SettingsPage', () => ({ SettingsPage: marker('settings') }));
vi.mock('../home/SoftphoneHome', () => ({
  SoftphoneHome: ({ mode }: { mode: string }) => <div data-testid="page">home:{mode}</div>,
}));
vi.mock('../../supervisor/DashboardsPage', () => ({
  DashboardsPage: ({ scope }: { scope: { views: string[] } }) => (
    <div data-testid="page">dashboards:{scope.views.join(',')}</div>
  ),
}));
vi.mock('../../reports/ReportsPage', () => ({ ReportsPage: marker('reports') }));
vi.mock('../layout/AppLayout', () => ({
  AppLayout: () => (
    <div data-testid="shell">
      <Outlet />
    </div>
  ),
}));

const contacts = vi.hoisted(() => ({ broken: false }));
vi.mock('../../phone/contacts/ContactsPage', () => ({
  ContactsPage: () => {
    if (contacts.broken) throw new Error('contact without a name');
    return (
      <div data-testid="page">
        contacts <Link to="/settings">settings</Link>
      </div>
    );
  },
}));

vi.mock('../../chat/ChatPage', () => ({
  ChatPage: ({ scope }: { scope: string }) => {
    // Kept from the first render: a page reused for the other scope would still show its first one.
    const [mountedFor] = useState(() => {
      chatMounts.push(scope);
      return scope;
    });
    return (
      <div data-testid="page">
        chat:{mountedFor} <Link to="/social">social</Link>
      </div>
    );
  },
}));

function Location() {
  return <div data-testid="location">{useLocation().pathname}</div>;
}

// Pages load when their route first opens: a few turns of the loop let every lazy one on the path arrive.
async function settle() {
  for (let i = 0; i < 10; i++) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

async function renderAt(path: string) {
  const rendered = render(
    <MemoryRouter initialEntries={[path]}>
      <Location />
      <AppRoutes />
    </MemoryRouter>,
  );
  await settle();
  return rendered;
}

const path = () => screen.getByTestId('location').textContent;
const page = () => screen.queryByTestId('page')?.textContent ?? null;

function signIn(features: string[] = ['softphone']) {
  useSessionStore.setState({ accessToken: 'tok', features });
}

// The route table loads its pages when a route first opens; loaded once here, a render below then waits only
// on a few turns of the loop, however slowly this machine compiles them.
beforeAll(async () => {
  await Promise.all([
    import('./HomeRedirect'),
    import('./KnowledgePage'),
    import('./SupervisorPage'),
    import('../../supervisor/gallery/GalleryPage'),
    import('../../phone/contacts/ContactsPage'),
    import('../settings/SettingsPage'),
  ]);
});

beforeEach(() => {
  installHostStub();
  useSessionStore.setState(defaultSessionFields());
  useSupervisorScopeStore.setState({ ...SUPERVISOR_SCOPE_DEFAULTS });
  useKnowledgeStore.setState({ loaded: false, disabled: false, bases: [] });
  chatMounts.length = 0;
});

describe('a page that fails to draw', () => {
  it('shows its notice inside the shell, which keeps working, and draws again on request', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    contacts.broken = true;
    signIn();
    await renderAt('/contacts');
    expect(await screen.findByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
    expect(screen.getByTestId('shell')).toBeInTheDocument();
    contacts.broken = false;
    await userEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(page()).toBe('contacts settings');
    await userEvent.click(screen.getByRole('link', { name: 'settings' }));
    await settle();
    expect(page()).toBe('settings');
    vi.mocked(console.error).mockRestore();
  });
});

describe('route guards', () => {
  it.each([
    ['/', '/login', 'login'],
    ['/agent', '/login', 'login'],
    ['/supervisor/history', '/login', 'login'],
    ['/login', '/login', 'login'],
    ['/forgot-password', '/forgot-password', 'forgot'],
    ['/reset-password', '/reset-password', 'reset'],
    ['/toast', '/toast', 'toast'],
  ])('signed out at %s ends on %s', async (start, end, shown) => {
    await renderAt(start);
    expect(path()).toBe(end);
    expect(page()).toBe(shown);
    expect(screen.queryByTestId('shell')).toBeNull();
  });

  it.each([
    ['/login', '/', 'home:recents'],
    ['/forgot-password', '/', 'home:recents'],
    ['/reset-password', '/', 'home:recents'],
    ['/toast', '/toast', 'toast'],
    ['/agent', '/agent', 'agent'],
    ['/settings', '/settings', 'settings'],
    ['/voicemail', '/voicemail', 'home:voicemail'],
  ])('signed in at %s ends on %s', async (start, end, shown) => {
    signIn();
    await renderAt(start);
    expect(path()).toBe(end);
    expect(page()).toBe(shown);
  });

  it('follows a sign-in and a sign-out made elsewhere while it is shown', async () => {
    await renderAt('/login');
    act(() => signIn());
    await settle();
    expect(path()).toBe('/');
    expect(screen.getByTestId('shell')).toBeInTheDocument();

    act(() => useSessionStore.getState().logout('refresh_failed'));
    expect(path()).toBe('/login');
    expect(screen.queryByTestId('shell')).toBeNull();
  });

  it('renders nothing and does not redirect on a path outside the table', async () => {
    signIn();
    await renderAt('/nowhere');
    expect(path()).toBe('/nowhere');
    expect(page()).toBeNull();
  });

  it('mounts a fresh chat page when moving from the internal chat to the social one', async () => {
    signIn(['chat']);
    await renderAt('/chat');
    act(() => screen.getByText('social').click());
    expect(path()).toBe('/social');
    expect(chatMounts).toEqual(['internal', 'external']);
    expect(page()).toBe('chat:external social');
  });
});

describe('landing page by feature', () => {
  it.each<[string[], string | null]>([
    [['supervisor', 'chat'], '/supervisor'],
    [['chat', 'supervisor'], '/chat'],
    [['chat'], '/chat'],
    [['knowledge', 'contacts'], '/contacts'],
    [['agent', 'settings'], '/agent'],
    [['supervisor', 'softphone'], null],
    [['chat', 'voicemail'], null],
    [['call_history'], null],
    [['knowledge'], null],
    [['constructor', 'toString'], null],
    [[], null],
  ])('%j goes to %s', async (features, target) => {
    expect(homeRedirectTarget(features)).toBe(target);
  });

  it('redirects "/" with a replace and shows the home page when nothing qualifies', async () => {
    signIn(['supervisor', 'chat']);
    const { unmount } = await renderAt('/');
    expect(path()).toBe('/supervisor');
    unmount();

    signIn(['knowledge']);
    await renderAt('/');
    expect(path()).toBe('/');
    expect(page()).toBe('home:recents');
  });
});

describe('supervisor frame', () => {
  const scope = (fields: Partial<typeof SUPERVISOR_SCOPE_DEFAULTS>) =>
    useSupervisorScopeStore.setState({ ...SUPERVISOR_SCOPE_DEFAULTS, loading: false, ...fields });

  it.each<[string, Partial<typeof SUPERVISOR_SCOPE_DEFAULTS>, string, string | null]>([
    ['/supervisor', { views: ['history'] }, '/supervisor/history', 'reports'],
    [
      '/supervisor',
      { views: ['tandu', 'dashboard', 'history'] },
      '/supervisor/dashboard',
      'dashboards:tandu,dashboard,history',
    ],
    ['/supervisor', { views: [] }, '/supervisor', 'Nenhuma tela do Supervisor liberada'],
    [
      '/supervisor/dashboard',
      { views: ['history'] },
      '/supervisor/dashboard',
      'Dashboard não liberado para o seu usuário',
    ],
    [
      '/supervisor/history',
      { views: ['dashboard'] },
      '/supervisor/history',
      'Relatórios Históricos não liberados para o seu usuário',
    ],
    [
      '/supervisor/history',
      { error: 'O servidor ainda não tem o Supervisor' },
      '/supervisor/history',
      'O servidor ainda não tem o Supervisor',
    ],
    // A failed reload after the views were known keeps the page.
    [
      '/supervisor/history',
      { error: 'Não foi possível carregar o Supervisor', views: ['history'] },
      '/supervisor/history',
      'reports',
    ],
  ])('%s with %j ends on %s', async (start, fields, end, shown) => {
    signIn(['supervisor']);
    scope(fields);
    await renderAt(start);
    expect(path()).toBe(end);
    expect(screen.getByText(shown as string)).toBeInTheDocument();
  });

  it.each(['/supervisor', '/supervisor/dashboard', '/supervisor/history'])(
    'a disabled scope is refused on %s',
    async (start) => {
      signIn(['supervisor']);
      scope({ disabled: true, views: ['dashboard', 'history'] });
      await renderAt(start);
      expect(path()).toBe(start);
      expect(screen.getByText('Supervisor não liberado para o seu usuário')).toBeInTheDocument();
    },
  );

  it('spins while loading and changes in place when the scope arrives or changes', async () => {
    signIn(['supervisor']);
    await renderAt('/supervisor/dashboard');
    expect(screen.getByRole('status', { name: 'Carregando' })).toBeInTheDocument();

    act(() => scope({ views: ['dashboard'] }));
    expect(page()).toBe('dashboards:dashboard');

    act(() => scope({ views: ['history'] }));
    expect(screen.getByText('Dashboard não liberado para o seu usuário')).toBeInTheDocument();
  });
});

describe('knowledge frame', () => {
  it('spins until the bases are known, then shows what the store says', async () => {
    signIn(['agent']);
    await renderAt('/knowledge');
    expect(screen.getByRole('status', { name: 'Carregando' })).toBeInTheDocument();

    act(() => useKnowledgeStore.getState().setDisabled());
    expect(screen.getByText('Base de conhecimento não habilitada')).toBeInTheDocument();
    expect(screen.getByText('A empresa não tem a Base de conhecimento habilitada.')).toBeInTheDocument();

    act(() => useKnowledgeStore.getState().setBases([]));
    expect(screen.getByText('Nenhuma base liberada para você')).toBeInTheDocument();

    act(() =>
      useKnowledgeStore.getState().setBases([{ id: 1, name: 'Produtos', ready: true, sources_count: 2 }]),
    );
    expect(screen.getByRole('heading', { name: 'Base de conhecimento' })).toBeInTheDocument();
    expect(
      screen.getByText('Respostas só com o que está nas bases liberadas para você, com as fontes.'),
    ).toBeInTheDocument();
  });
});

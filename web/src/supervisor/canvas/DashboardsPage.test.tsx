import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { installViewport } from '../../test/viewport';
import { dashboardFixture } from '../data/dashboardFixture';
import { SUPERVISOR_SCOPE_DEFAULTS } from '../data/supervisorScopeStore';
import { type DashboardsModel } from '../model/dashboardModel';
import { defaultDashboardsModel } from '../model/readyDashboards';
import { dashboardsUserKey, useDashboardsStore } from '../model/dashboardsStore';
import { DashboardsPage } from './DashboardsPage';

vi.mock('../data/useDashboardData', () => ({ useDashboardData: () => dashboardFixture() }));
vi.mock('../model/useDashboardsSync', () => ({ useDashboardsSync: () => undefined }));

const KEY = dashboardsUserKey('http://srv', 'carlos@x');
const doc = () => useDashboardsStore.getState().byUser[KEY] as DashboardsModel;
const tabs = () => screen.getAllByRole('tab').map((t) => t.textContent);
const scope = { ...SUPERVISOR_SCOPE_DEFAULTS, loading: false, views: ['dashboard'] };

beforeEach(() => {
  installViewport(1440);
  useSessionStore.setState({ apiBaseUrl: 'http://srv', userEmail: 'carlos@x' });
  useDashboardsStore.setState({ byUser: {}, unsaved: {}, presentation: false });
});
afterEach(() => vi.useRealTimers());

const menu = (button: string, item: string) => {
  fireEvent.click(screen.getByRole('button', { name: button }));
  fireEvent.click(screen.getByRole('menuitem', { name: item }));
};

describe('DashboardsPage', () => {
  it('stores the default document for a user without one and names copies uniquely', () => {
    render(<DashboardsPage scope={scope} />);
    expect(doc().dashboards.map((d) => d.name)).toEqual(['Visão geral', 'Wallboard', 'Filas', 'Agentes']);
    menu('Opções', 'Duplicar');
    fireEvent.click(screen.getByRole('tab', { name: 'Visão geral' }));
    menu('Opções', 'Duplicar');
    menu('Novo dashboard', 'Em branco');
    menu('Novo dashboard', 'Em branco');
    expect(tabs().slice(4)).toEqual(['Visão geral 2', 'Visão geral 3', 'Novo dashboard', 'Novo dashboard 2']);
  });

  it('deletes with undo, making the tab before it active', () => {
    render(<DashboardsPage scope={scope} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Wallboard' }));
    menu('Opções', 'Excluir');
    expect(tabs()).toEqual(['Visão geral', 'Filas', 'Agentes']);
    expect(screen.getByRole('tab', { name: 'Visão geral' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByText('Dashboard "Wallboard" excluído')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Desfazer' }));
    expect(tabs()).toEqual(['Visão geral', 'Wallboard', 'Filas', 'Agentes']);
    expect(screen.getByRole('tab', { name: 'Wallboard' })).toHaveAttribute('aria-selected', 'true');
  });

  it('withdraws the undo once the document changes otherwise, so newer work is never thrown away', () => {
    render(<DashboardsPage scope={scope} />);
    menu('Opções', 'Excluir');
    expect(screen.getByRole('button', { name: 'Desfazer' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Filas' }));
    expect(screen.queryByRole('button', { name: 'Desfazer' })).toBeNull();

    menu('Opções', 'Excluir');
    expect(screen.getByRole('button', { name: 'Desfazer' })).toBeInTheDocument();
    // The server's copy arrives meanwhile.
    const server = defaultDashboardsModel();
    server.dashboards[0].name = 'Do servidor';
    act(() => useDashboardsStore.getState().save(KEY, server));
    expect(screen.queryByRole('button', { name: 'Desfazer' })).toBeNull();
    expect(tabs()[0]).toBe('Do servidor');
  });

  it('renames within 40 characters, keeps the old name for blanks and on Escape', () => {
    render(<DashboardsPage scope={scope} />);
    const rename = (text: string, key = 'Enter') => {
      fireEvent.doubleClick(screen.getByRole('tab', { name: tabs()[0]! }));
      const input = screen.getByRole('textbox', { name: 'Nome do dashboard' });
      fireEvent.change(input, { target: { value: text } });
      fireEvent.keyDown(input, { key });
      fireEvent.blur(input);
    };
    rename('  Piso 2  ');
    expect(tabs()[0]).toBe('Piso 2');
    rename('   ');
    expect(tabs()[0]).toBe('Piso 2');
    rename('Outro', 'Escape');
    expect(tabs()[0]).toBe('Piso 2');
  });

  it('cancelling edit mode takes back a blank dashboard, and undo brings it back in edit mode', () => {
    render(<DashboardsPage scope={scope} />);
    menu('Novo dashboard', 'Em branco');
    expect(tabs()).toContain('Novo dashboard');
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(tabs()).not.toContain('Novo dashboard');
    expect(screen.getByText('Alterações descartadas')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Desfazer' }));
    expect(tabs()).toContain('Novo dashboard');
    expect(screen.getByRole('button', { name: 'Concluir' })).toBeInTheDocument();
  });

  it('removes a card with undo, an empty one without, and lets the toast go after 6 s', () => {
    vi.useFakeTimers();
    render(<DashboardsPage scope={scope} />);
    fireEvent.click(screen.getByRole('button', { name: 'Editar layout' }));
    const first = screen.getAllByTestId('dashboard-card')[0];
    fireEvent.click(within(first).getByRole('button', { name: 'Dividir lado a lado' }));
    fireEvent.click(
      within(screen.getByRole('region', { name: 'Card vazio' })).getByRole('button', {
        name: 'Remover card',
      }),
    );
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.click(
      within(screen.getAllByTestId('dashboard-card')[0]).getByRole('button', { name: 'Remover card' }),
    );
    expect(screen.getByText('Card removido')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(6_000));
    expect(screen.queryByText('Card removido')).toBeNull();
  });
});

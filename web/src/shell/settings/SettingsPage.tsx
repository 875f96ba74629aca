import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { LogOut, Moon, Search, Sun, X } from 'lucide-react';
import { useSessionStore } from '../../session/sessionStore';
import { signOut } from '../../auth/signOut';
// Loaded for its effect: it gives the sign-out the agent's queue logout.
import '../../agent/session/agentQueueLogout';
import { APP_PRODUCT_NAME, APP_VERSION } from '../../core/config';
import { Button, FOCUS_RING } from '../../core/ui/Button';
import { PageHeader } from '../../core/ui/PageHeader';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { SipStatusBadge } from '../../phone/SipStatusBadge';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { AudioDeviceFields } from './audio/AudioDeviceFields';
import { RailOrderEditor } from './RailOrderEditor';
import { SettingsInfoRow, SettingsRow, SettingsSection, ToggleRow } from './SettingsParts';
import {
  listedSections,
  shownSection,
  type SettingsSectionInfo,
  type SettingsSectionKey,
} from './settingsSections';
import { ShortcutsEditor } from './ShortcutsEditor';
import { ThemeCard } from './ThemeCard';
import { UpdateRow } from './UpdateRow';
import { useAutostart } from './useAutostart';

const TEAMS_ALLOWED_HINT =
  'Liberado para o seu usuário: a aba do Quilmo no Teams comanda este Quilmo Desktop.';
const TEAMS_REFUSED_HINT =
  'Não liberado para o seu usuário. A liberação é feita no PABX; o Quilmo Desktop confere de novo a cada conexão.';

export const BETA_CHANNEL_TEXT = 'Beta — recebe as versões de teste antes';

/** The server's host name, or nothing when no address (or no valid one) is stored. */
export function serverHostName(apiBaseUrl: string): string {
  if (!apiBaseUrl) return '';
  try {
    return new URL(apiBaseUrl).hostname;
  } catch {
    return '';
  }
}

function GeneralSection() {
  const focusOnCall = useSessionStore((s) => s.focusOnCall);
  const focusOnChat = useSessionStore((s) => s.focusOnChat);
  const teamsAllowed = useSessionStore((s) => s.teamsAllowed);
  const setFocusOnCall = useSessionStore((s) => s.setFocusOnCall);
  const setFocusOnChat = useSessionStore((s) => s.setFocusOnChat);
  const autostart = useAutostart();
  return (
    <div className="divide-y divide-line">
      <ToggleRow label="Trazer janela ao receber ligação" checked={focusOnCall} onChange={setFocusOnCall} />
      <ToggleRow label="Trazer janela ao receber chat" checked={focusOnChat} onChange={setFocusOnChat} />
      <ToggleRow
        label="Permitir controle pelo Quilmo no Microsoft Teams"
        hint={teamsAllowed ? TEAMS_ALLOWED_HINT : TEAMS_REFUSED_HINT}
        checked={teamsAllowed}
        disabled
      />
      <ToggleRow label="Iniciar com o Windows" checked={autostart.enabled} onChange={autostart.setEnabled} />
    </div>
  );
}

function AppearanceSection() {
  const theme = useSessionStore((s) => s.theme);
  const setTheme = useSessionStore((s) => s.setTheme);
  return (
    <div className="grid grid-cols-2 gap-3">
      <ThemeCard value="light" label="Claro" icon={Sun} selected={theme !== 'dark'} onSelect={setTheme} />
      <ThemeCard value="dark" label="Escuro" icon={Moon} selected={theme === 'dark'} onSelect={setTheme} />
    </div>
  );
}

function NavigationSection() {
  const features = useSessionStore((s) => s.features);
  const tabOrder = useSessionStore((s) => s.tabOrder);
  const setTabOrder = useSessionStore((s) => s.setTabOrder);
  const hasFeature = useMemo(() => {
    const list = Array.isArray(features) ? features : [];
    return (name: string) => list.includes(name);
  }, [features]);
  return (
    <RailOrderEditor
      hasFeature={hasFeature}
      tabOrder={Array.isArray(tabOrder) ? tabOrder : []}
      setTabOrder={setTabOrder}
    />
  );
}

function AccountSection() {
  const userName = useSessionStore((s) => s.userName);
  const userEmail = useSessionStore((s) => s.userEmail);
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const apiBaseUrl = useSessionStore((s) => s.apiBaseUrl);
  const navigate = useNavigate();
  // An agent's sign-out waits for the queue logout; the sign-in page comes once the session is gone.
  const leave = async () => {
    await signOut('settings_button');
    navigate('/login');
  };
  return (
    <div>
      <SettingsInfoRow label="Nome" value={userName} />
      <SettingsInfoRow label="Email" value={userEmail} />
      <SettingsInfoRow label="Ramal" value={sipExtension} />
      <SettingsInfoRow label="Servidor" value={serverHostName(apiBaseUrl)} />
      <Button
        variant="soft-danger"
        className="mt-3 w-full"
        icon={<LogOut size={16} aria-hidden="true" />}
        onClick={() => void leave()}
      >
        Sair da conta
      </Button>
    </div>
  );
}

function ConnectionSection() {
  const { connected } = useCoordination();
  return (
    <div>
      <SettingsRow label="Status SIP">
        <SipStatusBadge size="sm" />
      </SettingsRow>
      <SettingsRow label="Status Coordenação">
        <span
          data-hub-status={connected ? 'connected' : 'disconnected'}
          className={cn(
            'inline-flex h-6 items-center gap-1.5 rounded-full px-2 text-[11.5px] font-medium',
            connected ? 'bg-ok-soft text-ok' : 'bg-surface-2 text-fg-3',
          )}
        >
          <span aria-hidden="true" className={cn('h-2 w-2 rounded-full', connected ? 'bg-ok' : 'bg-fg-3')} />
          {connected ? 'Conectado' : 'Desconectado'}
        </span>
      </SettingsRow>
    </div>
  );
}

function AboutSection() {
  const channel = useSessionStore((s) => s.updateChannel);
  return (
    <div>
      <p className="py-1.5 text-[13.5px] font-medium text-fg">{`${APP_PRODUCT_NAME} v${APP_VERSION}`}</p>
      <SettingsRow label="Canal de atualização">
        {channel === 'beta' ? BETA_CHANNEL_TEXT : 'Estável'}
      </SettingsRow>
      <UpdateRow />
    </div>
  );
}

function SectionContent({ section }: { section: SettingsSectionKey }) {
  switch (section) {
    case 'geral':
      return <GeneralSection />;
    case 'aparencia':
      return <AppearanceSection />;
    case 'navegacao':
      return <NavigationSection />;
    case 'atalhos':
      return <ShortcutsEditor />;
    case 'audio':
      return <AudioDeviceFields />;
    case 'conta':
      return <AccountSection />;
    case 'conexao':
      return <ConnectionSection />;
    case 'sobre':
      return <AboutSection />;
  }
}

function SectionCard({ section, withHeading }: { section: SettingsSectionInfo; withHeading: boolean }) {
  return (
    <div className="mx-auto w-full max-w-[760px]" data-settings-section={section.key}>
      {withHeading ? <h2 className="pb-3 text-[17px] font-semibold text-fg">{section.label}</h2> : null}
      <SettingsSection title={section.title}>
        <SectionContent section={section.key} />
      </SettingsSection>
    </div>
  );
}

export function SettingsPage() {
  const compact = useIsCompact();
  const [chosen, setChosen] = useState<SettingsSectionKey>('geral');
  const [search, setSearch] = useState('');
  const [contentShown, setContentShown] = useState(false);

  const listed = listedSections(search, compact);
  const shown = shownSection(chosen, listed);

  if (compact && contentShown) {
    return (
      <div className="flex h-full min-h-0 flex-col bg-app">
        <PageHeader title={shown.label} onBack={() => setContentShown(false)} />
        <div className="min-h-0 flex-1 overflow-y-auto p-3">
          <SectionCard section={shown} withHeading={false} />
        </div>
      </div>
    );
  }

  const sideColumn = (
    <aside
      className={cn(
        'flex shrink-0 flex-col gap-3 overflow-y-auto border-line bg-surface p-3',
        // 240 px, not less: the search field's placeholder must read whole.
        compact ? 'w-full flex-1' : 'w-[240px] border-r xl:w-[260px]',
      )}
    >
      {compact ? null : <h1 className="px-1 text-[17px] font-semibold text-fg">Configurações</h1>}
      <div className="relative">
        <Search
          size={14}
          aria-hidden="true"
          className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-fg-3"
        />
        <input
          type="search"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder="Localizar em Configurações"
          aria-label="Localizar em Configurações"
          data-clip-check
          // The field draws its own clear button: the engine's, hidden while the field is empty, would still
          // keep its room and cut the end of the placeholder.
          className={cn(
            'h-9 w-full rounded-lg border border-line bg-surface pl-7 text-[13px] text-fg placeholder:text-fg-3 focus:border-primary-400 focus:outline-none [&::-webkit-search-cancel-button]:hidden [&::-webkit-search-decoration]:hidden',
            search ? 'pr-8' : 'pr-2',
          )}
        />
        {search ? (
          <button
            type="button"
            title="Limpar"
            aria-label="Limpar"
            onClick={() => setSearch('')}
            className={cn(
              'absolute right-1.5 top-1/2 flex h-6 w-6 -translate-y-1/2 items-center justify-center rounded text-fg-3 hover:bg-hover',
              FOCUS_RING,
            )}
          >
            <X size={14} />
          </button>
        ) : null}
      </div>
      <nav aria-label="Seções de configurações" className="flex flex-col gap-0.5">
        {listed.length === 0 ? <p className="px-2 py-2 text-[13px] text-fg-3">Nada encontrado.</p> : null}
        {listed.map((section) => {
          const Icon = section.icon;
          const highlighted = !compact && section.key === shown.key;
          return (
            <button
              key={section.key}
              type="button"
              data-section-key={section.key}
              aria-current={highlighted ? 'page' : undefined}
              onClick={() => {
                setChosen(section.key);
                if (compact) setContentShown(true);
              }}
              className={cn(
                'flex h-9 items-center gap-2 rounded-lg px-2 text-left text-[13px] transition-colors',
                FOCUS_RING,
                highlighted
                  ? 'bg-selected font-medium text-primary-700 dark:text-primary-300'
                  : 'text-fg-2 hover:bg-hover hover:text-fg',
              )}
            >
              <Icon size={16} aria-hidden="true" />
              {section.label}
            </button>
          );
        })}
      </nav>
    </aside>
  );

  if (compact) return <div className="flex h-full min-h-0 flex-col bg-app">{sideColumn}</div>;

  return (
    <div className="flex h-full min-h-0 bg-app">
      {sideColumn}
      <div className="min-h-0 flex-1 overflow-y-auto p-6">
        <SectionCard section={shown} withHeading />
      </div>
    </div>
  );
}

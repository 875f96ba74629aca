import { useState } from 'react';
import { Search } from 'lucide-react';
import { LOGO_URL } from '../../core/config';
import { IconButton } from '../../core/ui/IconButton';
import type { SipControls } from '../../phone/engine/sipControls';
import { usePageTitle } from '../nav/useNavItems';
import { GlobalSearch } from '../search/GlobalSearch';
import { AgentStatusControl } from './AgentStatusControl';
import { MicWarningButton } from './MicWarningButton';
import { UserMenu } from './UserMenu';

export interface CompactHeaderProps {
  sip: SipControls;
  onLogout: () => void;
}

/** The compact layout's bar: the page title, and the search taking the whole bar while open. */
export function CompactHeader({ sip, onLogout }: CompactHeaderProps) {
  const title = usePageTitle();
  const [searching, setSearching] = useState(false);
  return (
    <header
      className="flex h-12 min-w-0 items-center gap-1.5 border-b border-chrome-line bg-chrome px-2"
      style={{ gridArea: 'top' }}
    >
      {searching ? (
        <GlobalSearch sip={sip} compact onClose={() => setSearching(false)} />
      ) : (
        <>
          <img src={LOGO_URL} alt="" width={24} height={24} draggable={false} className="h-6 w-6 shrink-0" />
          <h1 className="min-w-0 flex-1 truncate text-[15px] font-semibold text-fg">{title}</h1>
          <IconButton
            size={36}
            aria-label="Buscar contatos e números"
            title="Buscar contatos e números"
            onClick={() => setSearching(true)}
          >
            <Search size={18} />
          </IconButton>
          <MicWarningButton />
          <AgentStatusControl compact />
          <UserMenu onLogout={onLogout} compact />
        </>
      )}
    </header>
  );
}

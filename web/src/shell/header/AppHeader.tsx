import { dragRegionProps } from '../../core/host/dragRegion';
import type { SipControls } from '../../phone/engine/sipControls';
import { GlobalSearch } from '../search/GlobalSearch';
import { AgentStatusControl } from './AgentStatusControl';
import { CompactHeader } from './CompactHeader';
import { MicWarningButton } from './MicWarningButton';
import { UserMenu } from './UserMenu';
import { WindowButtons } from './WindowButtons';
import { useIsCompact } from './mediaQueries';

export interface AppHeaderProps {
  sip: SipControls;
  onLogout: () => void;
}

/**
 * The top bar of the signed-in window. The window has no system title bar, so the bar carries the drag
 * regions and the window buttons; the two regions share the free width, which keeps the search centred.
 */
export function AppHeader({ sip, onLogout }: AppHeaderProps) {
  const compact = useIsCompact();
  if (compact) return <CompactHeader sip={sip} onLogout={onLogout} />;
  return (
    <header
      className="flex h-14 min-w-0 items-center border-b border-chrome-line bg-chrome pl-4"
      style={{ gridArea: 'top' }}
    >
      <div {...dragRegionProps} className="h-full min-w-4 flex-1" />
      <GlobalSearch sip={sip} />
      {/* Never narrower than its controls: the search field gives way first. */}
      <div className="flex h-full flex-1 items-center justify-end gap-2">
        <div {...dragRegionProps} className="h-full min-w-2 flex-1" />
        <MicWarningButton />
        <AgentStatusControl />
        <UserMenu onLogout={onLogout} />
        <WindowButtons />
      </div>
    </header>
  );
}

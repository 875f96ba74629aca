import { useState } from 'react';
import { Ellipsis } from 'lucide-react';
import { Link, useLocation, useNavigate } from 'react-router';
import { CountBadge } from '../../core/ui/CountBadge';
import { Modal } from '../../core/ui/Modal';
import { cn } from '../../core/ui/cn';
import { NavIcon } from './NavIcon';
import { BOTTOM_BAR_MAX_ITEMS, compactLabel, isNavItemActive, oneLineLabel, type NavItem } from './navItems';
import { useNavItems } from './useNavItems';

const TAB = 'flex h-14 min-w-0 flex-1 flex-col items-center justify-center gap-1 px-0.5';
const TAB_LABEL = 'max-w-full truncate text-[10.5px] font-medium leading-none';

/** The split of the entries between the bar's tabs and the "Mais" sheet. */
export function splitBottomBar(items: readonly NavItem[]): { tabs: NavItem[]; more: NavItem[] } {
  if (items.length <= BOTTOM_BAR_MAX_ITEMS) return { tabs: [...items], more: [] };
  return { tabs: items.slice(0, BOTTOM_BAR_MAX_ITEMS - 1), more: items.slice(BOTTOM_BAR_MAX_ITEMS - 1) };
}

/** The compact layout's navigation row. */
export function BottomBar() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const { items, badgeFor, dotFor } = useNavItems();
  const [sheetOpen, setSheetOpen] = useState(false);
  const { tabs, more } = splitBottomBar(items);
  const moreActive = more.some((item) => isNavItemActive(item, pathname));
  const moreCount = more.reduce((sum, item) => sum + badgeFor(item), 0);

  return (
    <nav
      aria-label="Navegação"
      className="flex select-none border-t border-chrome-line bg-chrome pb-[env(safe-area-inset-bottom)]"
      style={{ gridArea: 'rail' }}
    >
      {tabs.map((item) => {
        const active = isNavItemActive(item, pathname);
        return (
          <Link
            key={item.key}
            to={item.path}
            title={oneLineLabel(item)}
            aria-current={active ? 'page' : undefined}
            data-nav-key={item.key}
            className={cn(TAB, active ? 'text-primary-600 dark:text-primary-300' : 'text-fg-2')}
          >
            <NavIcon item={item} count={badgeFor(item)} dot={dotFor(item)} />
            <span className={TAB_LABEL}>{compactLabel(item)}</span>
          </Link>
        );
      })}
      {more.length > 0 && (
        <button
          type="button"
          aria-haspopup="dialog"
          aria-expanded={sheetOpen}
          data-nav-key="more"
          onClick={() => setSheetOpen(true)}
          className={cn(TAB, moreActive ? 'text-primary-600 dark:text-primary-300' : 'text-fg-2')}
        >
          <span className="relative inline-flex">
            <Ellipsis size={22} strokeWidth={1.8} aria-hidden="true" />
            {moreCount > 0 && (
              <CountBadge count={moreCount} className="absolute -right-2.5 -top-2 ring-2 ring-chrome" />
            )}
          </span>
          <span className={TAB_LABEL}>Mais</span>
        </button>
      )}
      <Modal open={sheetOpen} onClose={() => setSheetOpen(false)} title="Mais">
        <div className="flex flex-col px-2 pb-3">
          {more.map((item) => {
            const active = isNavItemActive(item, pathname);
            const Icon = item.icon;
            return (
              <button
                key={item.key}
                type="button"
                data-nav-key={item.key}
                aria-current={active ? 'page' : undefined}
                onClick={() => {
                  setSheetOpen(false);
                  navigate(item.path);
                }}
                className={cn(
                  'flex h-12 items-center gap-3 rounded-lg px-3 text-left text-[14px]',
                  active ? 'bg-selected text-primary-600 dark:text-primary-300' : 'text-fg hover:bg-hover',
                )}
              >
                <Icon size={20} strokeWidth={1.8} aria-hidden="true" />
                <span className="min-w-0 flex-1 truncate">{oneLineLabel(item)}</span>
                <CountBadge count={badgeFor(item)} />
              </button>
            );
          })}
        </div>
      </Modal>
    </nav>
  );
}

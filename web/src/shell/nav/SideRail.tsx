import { Link, useLocation } from 'react-router';
import { LOGO_URL } from '../../core/config';
import { dragRegionProps } from '../../core/host/dragRegion';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { NavIcon } from './NavIcon';
import { isNavItemActive, oneLineLabel, type NavDot, type NavItem } from './navItems';
import { useNavItems } from './useNavItems';

function RailLink({
  item,
  active,
  count,
  dot,
}: {
  item: NavItem;
  active: boolean;
  count: number;
  dot: NavDot | null;
}) {
  const twoLines = item.label.includes('\n');
  return (
    <Link
      to={item.path}
      title={oneLineLabel(item)}
      aria-current={active ? 'page' : undefined}
      data-nav-key={item.key}
      className={cn(
        'relative mx-2 flex h-[60px] shrink-0 flex-col items-center justify-center gap-1 rounded-xl transition-colors',
        FOCUS_RING,
        active ? 'bg-selected text-primary-600 dark:text-primary-300' : 'text-fg-2 hover:bg-hover',
      )}
    >
      {active && (
        <span
          aria-hidden="true"
          className="absolute -left-2 top-4 h-7 w-[3px] rounded-r-full bg-primary-500"
        />
      )}
      <NavIcon item={item} count={count} dot={dot} />
      <span
        className={cn(
          'whitespace-nowrap text-[11px] font-medium',
          twoLines ? 'whitespace-pre text-center leading-[1.2]' : 'leading-none',
        )}
      >
        {item.label}
      </span>
    </Link>
  );
}

/** The wide layout's navigation column. */
export function SideRail() {
  const { pathname } = useLocation();
  const { items, badgeFor, dotFor } = useNavItems();
  const unpinned = items.filter((item) => !item.pinned);
  const pinned = items.filter((item) => item.pinned);

  return (
    <nav
      aria-label="Navegação"
      className="flex h-full min-h-0 select-none flex-col border-r border-chrome-line bg-chrome"
      style={{ gridArea: 'rail' }}
    >
      <div
        {...dragRegionProps}
        className="flex h-[84px] shrink-0 flex-col items-center justify-center gap-1.5"
      >
        <img src={LOGO_URL} alt="" width={32} height={32} draggable={false} className="h-8 w-8" />
        <span className="text-[11px] font-bold uppercase tracking-[0.16em] text-fg">QUILMO</span>
      </div>
      {/* A low window leaves entries below the fold: the scroll bar shows that there are more. */}
      <div className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto py-1" data-rail-scroll>
        {unpinned.map((item) => (
          <RailLink
            key={item.key}
            item={item}
            active={isNavItemActive(item, pathname)}
            count={badgeFor(item)}
            dot={dotFor(item)}
          />
        ))}
      </div>
      {pinned.length > 0 && (
        <div className="flex shrink-0 flex-col gap-1 pb-2">
          <div role="separator" className="mx-4 my-1 h-px bg-chrome-line" />
          {pinned.map((item) => (
            <RailLink
              key={item.key}
              item={item}
              active={isNavItemActive(item, pathname)}
              count={0}
              dot={null}
            />
          ))}
        </div>
      )}
    </nav>
  );
}

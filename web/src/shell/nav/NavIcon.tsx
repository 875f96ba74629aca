import { CountBadge } from '../../core/ui/CountBadge';
import { cn } from '../../core/ui/cn';
import type { NavDot, NavItem } from './navItems';

const DOT_CLASSES: Record<NavDot, string> = {
  primary: 'bg-primary-500',
  amber: 'bg-amber-500',
  green: 'bg-green-500',
};

const DOT_TITLES: Record<NavDot, string> = {
  primary: 'Em chamada',
  amber: 'Chamando ou em pausa',
  green: 'Disponível',
};

/** An entry's icon with its count at the top right and the agent's dot at the bottom right. */
export function NavIcon({ item, count, dot }: { item: NavItem; count: number; dot: NavDot | null }) {
  const Icon = item.icon;
  return (
    <span className="relative inline-flex">
      <Icon size={22} strokeWidth={1.8} aria-hidden="true" />
      {count > 0 && <CountBadge count={count} className="absolute -right-2.5 -top-2 ring-2 ring-chrome" />}
      {dot && (
        <span
          data-dot={dot}
          title={DOT_TITLES[dot]}
          className={cn(
            'absolute -bottom-0.5 -right-1 h-[9px] w-[9px] rounded-full ring-2 ring-chrome',
            DOT_CLASSES[dot],
          )}
        />
      )}
    </span>
  );
}

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cn } from './cn';
import { MENU_ITEM_SELECTOR } from './menuItems';
import { placeMenu, type MenuAnchor, type MenuPlacement } from './placeMenu';

export interface AnchoredMenuProps {
  /** A point (a context click) or a rectangle (the box of the button that opened the menu). */
  anchor: MenuAnchor;
  /** The opener: presses on it are left to it, so that it can toggle the menu itself. */
  anchorEl?: Element | null;
  align?: 'start' | 'end';
  onClose: () => void;
  focusFirst?: boolean;
  label?: string;
  className?: string;
  children?: ReactNode;
}

function samePlacement(a: MenuPlacement | null, b: MenuPlacement): boolean {
  return a !== null && a.left === b.left && a.top === b.top && a.maxHeight === b.maxHeight;
}

function anchorKey(anchor: MenuAnchor): string {
  return !('width' in anchor)
    ? `${anchor.x},${anchor.y}`
    : `${anchor.left},${anchor.top},${anchor.width},${anchor.height}`;
}

function menuItems(menu: HTMLElement): HTMLElement[] {
  return Array.from(menu.querySelectorAll<HTMLElement>(MENU_ITEM_SELECTOR));
}

export function AnchoredMenu({
  anchor,
  anchorEl,
  align = 'start',
  onClose,
  focusFirst = false,
  label,
  className,
  children,
}: AnchoredMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<MenuPlacement | null>(null);
  const latest = useRef({ anchor, anchorEl, align, onClose, focusFirst });
  useLayoutEffect(() => {
    latest.current = { anchor, anchorEl, align, onClose, focusFirst };
  });

  // Placement happens between layout and paint, so the menu never shows at a wrong spot.
  const key = anchorKey(anchor);
  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return undefined;
    const place = () => {
      const { anchor: a, align: al } = latest.current;
      const next = placeMenu(
        a,
        { width: menu.offsetWidth, height: menu.scrollHeight },
        { width: window.innerWidth, height: window.innerHeight },
        { align: al },
      );
      // Applying a scroll limit resizes the menu and calls this again; the same answer must end it there.
      setPlacement((current) => (samePlacement(current, next) ? current : next));
    };
    place();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(place);
    observer.observe(menu);
    return () => observer.disconnect();
  }, [key]);

  // Focus: in at the first placement, back out when the menu goes.
  const placed = placement !== null;
  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!placed || !menu) return undefined;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const target = latest.current.focusFirst ? (menuItems(menu)[0] ?? menu) : menu;
    target.focus({ preventScroll: true });
    return () => {
      const active = document.activeElement;
      const focusLost = !active || active === document.body || menu.contains(active);
      if (focusLost && previous && previous.isConnected && previous !== document.body) {
        previous.focus({ preventScroll: true });
      }
    };
  }, [placed]);

  useEffect(() => {
    const menu = menuRef.current;
    if (!menu) return undefined;
    const close = () => latest.current.onClose();
    const outside = (target: EventTarget | null) => !(target instanceof Node && menu.contains(target));

    const onPointerDown = (event: Event) => {
      const opener = latest.current.anchorEl;
      if (!outside(event.target)) return;
      if (opener && event.target instanceof Node && opener.contains(event.target)) return;
      close();
    };
    const onScrollGesture = (event: Event) => {
      if (outside(event.target)) close();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        close();
        return;
      }
      if (event.key === 'Tab') {
        close();
        return;
      }
      if (!['ArrowDown', 'ArrowUp', 'Home', 'End'].includes(event.key)) return;
      const items = menuItems(menu);
      if (items.length === 0) return;
      event.preventDefault();
      event.stopPropagation();
      const index = items.indexOf(document.activeElement as HTMLElement);
      const last = items.length - 1;
      let next: number;
      if (event.key === 'Home') next = 0;
      else if (event.key === 'End') next = last;
      else if (event.key === 'ArrowDown') next = index < 0 || index === last ? 0 : index + 1;
      else next = index <= 0 ? last : index - 1;
      items[next].focus();
    };

    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('wheel', onScrollGesture, true);
    document.addEventListener('touchmove', onScrollGesture, true);
    document.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('wheel', onScrollGesture, true);
      document.removeEventListener('touchmove', onScrollGesture, true);
      document.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
    };
  }, []);

  return createPortal(
    <div
      ref={menuRef}
      role="menu"
      aria-label={label}
      tabIndex={-1}
      onContextMenu={(event) => event.preventDefault()}
      className={cn(
        'fixed z-[55] min-w-[200px] max-w-[calc(100vw-16px)] overflow-y-auto rounded-xl border border-line bg-surface p-1.5 shadow-pop outline-none',
        className,
      )}
      style={
        placement
          ? { left: placement.left, top: placement.top, maxHeight: placement.maxHeight }
          : { left: 0, top: 0, visibility: 'hidden' }
      }
    >
      {children}
    </div>,
    document.body,
  );
}

import { useEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from 'react';

const FOCUSABLE =
  'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"]), audio[controls]';

/**
 * Whether a scrolling box must be reached by the keyboard itself: it scrolls, and nothing inside it takes the
 * focus (a focused row or button would scroll it into view). Watched through the sizes of the box and of what
 * it holds, so a feed frame that changes no size costs nothing.
 */
export function useKeyboardScroll(ref: RefObject<HTMLElement | null>): boolean {
  const [reach, setReach] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const check = () => {
      const scrolls = el.scrollHeight > el.clientHeight + 1 || el.scrollWidth > el.clientWidth + 1;
      setReach(scrolls && !el.querySelector(FOCUSABLE));
    };
    const observer = new ResizeObserver(check);
    const watch = () => {
      observer.disconnect();
      observer.observe(el);
      for (const child of el.children) observer.observe(child);
    };
    watch();
    const mutations = new MutationObserver(() => {
      watch();
      check();
    });
    mutations.observe(el, { childList: true });
    return () => {
      observer.disconnect();
      mutations.disconnect();
    };
  }, [ref]);
  return reach;
}

/** The attributes that let the keyboard scroll a box holding nothing focusable, under a name read aloud. */
export const keyboardScrollProps = (reach: boolean, label: string) =>
  reach ? ({ tabIndex: 0, role: 'group', 'aria-label': label } as const) : {};

/** A box that scrolls by itself, reached by the Tab key (named `label`) when nothing in it can be. */
export function ScrollPane({
  label,
  className,
  style,
  children,
}: {
  label: string;
  className?: string;
  style?: CSSProperties;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const reach = useKeyboardScroll(ref);
  return (
    <div ref={ref} className={className} style={style} {...keyboardScrollProps(reach, label)}>
      {children}
    </div>
  );
}

import { useLayoutEffect, useRef, type RefObject } from 'react';

/**
 * The keyboard side of every dialog, drawer and sheet that lies over the page: while `open`, the focus moves
 * into the panel, Tab and Shift+Tab go round the panel's own controls (only the topmost open panel holds
 * them, so a dialog opened from a drawer takes over and hands back), and when it closes the focus goes back
 * to what had it before, if that is still in the document. A panel the page stays usable beside (`trap`
 * false) takes the focus and gives it back, but lets Tab leave.
 *
 * Where the focus lands: the first element marked `data-autofocus`, else the first text field, text area,
 * button or radio that is not the panel's close button (marked `data-dialog-close`, or `skip`), else the
 * panel itself; there too when the control that has the focus is taken out of the panel.
 */
export interface DialogFocusOptions {
  trap?: boolean;
  skip?: RefObject<HTMLElement | null>;
}

const TEXT_INPUT_TYPES = new Set(['', 'text', 'search', 'email', 'password', 'tel', 'url', 'number']);
const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex], [contenteditable="true"]';

/** The open trapping panels, the latest on top. */
const stack: HTMLElement[] = [];

function initialTarget(panel: HTMLElement, skip: HTMLElement | null): HTMLElement | null {
  const marked = panel.querySelector<HTMLElement>('[data-autofocus]');
  if (marked) return marked;
  for (const el of Array.from(
    panel.querySelectorAll<HTMLElement>('input, textarea, button, [role="radio"]'),
  )) {
    if (el === skip || el.hasAttribute('data-dialog-close') || el.closest('[data-dialog-close]')) continue;
    if ((el as HTMLButtonElement).disabled) continue;
    if (el.getAttribute('role') === 'radio' && el.tabIndex < 0) continue;
    if (
      el instanceof HTMLInputElement &&
      !TEXT_INPUT_TYPES.has(el.getAttribute('type')?.toLowerCase() ?? '')
    ) {
      continue;
    }
    return el;
  }
  return null;
}

/** The panel's stops for Tab, in document order; those drawn on the page where the page has a layout. */
export function tabStops(panel: HTMLElement): HTMLElement[] {
  const all = Array.from(panel.querySelectorAll<HTMLElement>(TABBABLE)).filter(
    (el) => el.tabIndex >= 0 && !el.closest('[inert], [hidden]'),
  );
  const drawn = all.filter((el) => el.getClientRects().length > 0);
  // A document without layout (a unit test's) draws nothing: every stop counts there.
  return drawn.length > 0 ? drawn : all;
}

export function useDialogFocus(
  panelRef: RefObject<HTMLElement | null>,
  open: boolean,
  { trap = true, skip }: DialogFocusOptions = {},
): void {
  const skipRef = useRef(skip);
  skipRef.current = skip;
  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!open || !panel) return undefined;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const target = initialTarget(panel, skipRef.current?.current ?? null);
    if (target) target.focus({ preventScroll: true });
    else {
      if (!panel.hasAttribute('tabindex')) panel.tabIndex = -1;
      panel.focus({ preventScroll: true });
    }
    if (trap) stack.push(panel);

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.defaultPrevented || stack[stack.length - 1] !== panel) return;
      const stops = tabStops(panel);
      const active = document.activeElement;
      const inside = active instanceof Node && panel.contains(active);
      if (stops.length === 0) {
        event.preventDefault();
        panel.focus({ preventScroll: true });
        return;
      }
      const first = stops[0];
      const last = stops[stops.length - 1];
      if (event.shiftKey && (!inside || active === first || active === panel)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (!inside || active === last)) {
        event.preventDefault();
        first.focus();
      }
    };
    if (trap) document.addEventListener('keydown', onKeyDown, true);

    // A control that goes away while it has the focus (a step of the dialog giving way to the next) would
    // drop the focus on the page's body, behind the panel: it goes to the panel's first stop instead.
    let held: Element | null = document.activeElement;
    const onFocusIn = (event: FocusEvent) => {
      held = event.target instanceof Element ? event.target : null;
    };
    panel.addEventListener('focusin', onFocusIn);
    const observer = new MutationObserver(() => {
      if (!held || held.isConnected || !panel.isConnected) return;
      const now = document.activeElement;
      if (now && now !== document.body && now.isConnected) return;
      const next = initialTarget(panel, skipRef.current?.current ?? null) ?? panel;
      next.focus({ preventScroll: true });
    });
    observer.observe(panel, { childList: true, subtree: true });

    return () => {
      observer.disconnect();
      panel.removeEventListener('focusin', onFocusIn);
      if (trap) {
        document.removeEventListener('keydown', onKeyDown, true);
        const at = stack.lastIndexOf(panel);
        if (at >= 0) stack.splice(at, 1);
      }
      // Only when the focus was in the panel or fell to the page: a control chosen meanwhile keeps it.
      const now = document.activeElement;
      const lost = !now || now === document.body || panel.contains(now) || !now.isConnected;
      if (lost && previous && previous.isConnected && previous !== document.body) {
        previous.focus({ preventScroll: true });
      }
    };
  }, [open, trap, panelRef]);
}

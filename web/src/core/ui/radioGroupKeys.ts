import type { KeyboardEvent } from 'react';

const NEXT = new Set(['ArrowRight', 'ArrowDown']);
const PREVIOUS = new Set(['ArrowLeft', 'ArrowUp']);

/**
 * The keys of a radio in a group (the element with the role "radiogroup" around it): the arrows move to the
 * next or previous choice (round from the last to the first), Home and End to the first and last, and the
 * choice moved to is chosen, as a group of radio buttons does. The group's radios are its own, not those of
 * a group inside it; disabled ones are passed over.
 */
export function onRadioKeyDown(event: KeyboardEvent<HTMLElement>): void {
  const { key } = event;
  if (!NEXT.has(key) && !PREVIOUS.has(key) && key !== 'Home' && key !== 'End') return;
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const group = event.currentTarget.closest('[role="radiogroup"]');
  if (!group) return;
  const radios = Array.from(group.querySelectorAll<HTMLElement>('[role="radio"]')).filter(
    (el) =>
      el.closest('[role="radiogroup"]') === group &&
      !(el as HTMLButtonElement).disabled &&
      el.getAttribute('aria-disabled') !== 'true',
  );
  if (radios.length === 0) return;
  const active = document.activeElement;
  let at = radios.findIndex((el) => el === active);
  if (at < 0) at = radios.findIndex((el) => el.getAttribute('aria-checked') === 'true');
  let next: number;
  if (key === 'Home') next = 0;
  else if (key === 'End') next = radios.length - 1;
  else if (at < 0) next = 0;
  else next = (at + (NEXT.has(key) ? 1 : -1) + radios.length) % radios.length;
  event.preventDefault();
  event.stopPropagation();
  const target = radios[next];
  target.focus();
  if (target.getAttribute('aria-checked') !== 'true') target.click();
}

/** A radio's place in the Tab order: only the chosen one (or the first, while none is) is a stop. */
export const radioTabIndex = (checked: boolean, firstWhenNone: boolean): 0 | -1 =>
  checked || firstWhenNone ? 0 : -1;

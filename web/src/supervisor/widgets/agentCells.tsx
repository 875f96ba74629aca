/**
 * What the agents' tables and cards draw alike: the agent's name as the way to its actions, the notice of
 * no agent, the look a running time takes under the card's rules, and the few mixes of a cell's classes,
 * each merged once for every row of every frame.
 */
import { memo, type ReactNode } from 'react';
import { Users } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import type { AlertHit } from '../alerts/alertRules';
import { WIDE_TIME_SECS } from './listClock';
import { TABLE_CELL_CLASS } from './formats';

/** What a time's seconds decide besides its digits: no time to show, or more room for the hours. */
const NO_TIME = 'none';
const WIDE_TIME = 'wide';

/**
 * What a time's seconds decide besides its digits: no time, the rule that holds at `ruleAt`, or for a copy in
 * a sizing row (`still`) the room a third digit of hours takes.
 */
export const timeLook = (
  secs: number,
  still: boolean | undefined,
  ruleAt: (secs: number) => AlertHit | null,
) => (secs < 0 ? NO_TIME : still && secs >= WIDE_TIME_SECS ? WIDE_TIME : (ruleAt(secs)?.rule ?? null));

function AgentNameButtonView({
  name,
  number,
  onAgent,
  children,
}: {
  name: string;
  number: string;
  onAgent?: (n: string) => void;
  children?: ReactNode;
}) {
  if (!onAgent) {
    return (
      <span>
        {name}
        {children}
      </span>
    );
  }
  return (
    <button
      type="button"
      title="Ações do agente"
      className="text-left text-primary-600 hover:underline dark:text-primary-300"
      onClick={() => onAgent(number)}
    >
      {name}
      {children}
    </button>
  );
}

export const AgentNameButton = memo(AgentNameButtonView);

export function NoAgentsNotice() {
  return <EmptyState compact icon={Users} title="Nenhum agente nas filas escolhidas" className="h-full" />;
}

export const dim = 'text-fg-3';

export const sameList = <T,>(a: readonly T[], b: readonly T[]) =>
  a === b || (a.length === b.length && a.every((x, i) => x === b[i]));

// A table cell's classes come in a few mixes that every row of every frame asks for again: each is merged once.
const cellClasses: string[] = [];

function cellClass(slot: number, merge: () => string): string {
  let found = cellClasses[slot];
  if (found === undefined) {
    found = merge();
    cellClasses[slot] = found;
  }
  return found;
}

const BORDER = 'border-l border-line';

export const liveCellClass = (left?: boolean, mono?: boolean) =>
  cellClass((left ? 1 : 0) | (mono ? 2 : 0), () =>
    cn(TABLE_CELL_CLASS, left ? 'text-left' : 'text-center', mono && 'font-mono'),
  );

export const statLeftCellClass = (border: boolean) =>
  cellClass(4 | (border ? 1 : 0), () => cn(TABLE_CELL_CLASS, 'text-left', border && BORDER));

export const stampCellClass = (border: boolean, empty: boolean) =>
  cellClass(8 | (border ? 1 : 0) | (empty ? 2 : 0), () =>
    cn(TABLE_CELL_CLASS, 'text-center font-mono', border && BORDER, empty && dim),
  );

export const statCellClass = (border: boolean, mono: boolean, dimmed: boolean) =>
  cellClass(16 | (border ? 1 : 0) | (mono ? 2 : 0) | (dimmed ? 4 : 0), () =>
    cn(TABLE_CELL_CLASS, 'text-center', border && BORDER, mono && 'font-mono', dimmed && dim),
  );

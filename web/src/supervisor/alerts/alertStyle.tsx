/**
 * How an alerted number looks in every widget: the rule colour's soft background, a ring in its solid
 * colour and, for a blinking rule, a flash between the soft colour and a mix of the solid one into it.
 */
import type { CSSProperties, ReactNode } from 'react';
import { Check, CircleX, Clock, TriangleAlert, type LucideIcon } from 'lucide-react';
import { alertBlinkStyle } from '../../core/theme/alertColors';
import { useSessionStore } from '../../session/sessionStore';
import { cn } from '../../core/ui/cn';
import { formatWidgetPercent } from '../widgets/formats';
import type { AlertColorKey, AlertHit } from './alertRules';

/**
 * The theme values of the soft and solid tokens (the style sheet declares the same). The embedded web view
 * has no color-mix(), so the flash colour is mixed here from these.
 */
export const ALERT_THEME_VALUES: Record<
  'light' | 'dark',
  Record<AlertColorKey, { soft: string; solid: string }>
> = {
  light: {
    red: { soft: '254 226 226', solid: '#b91c1c' },
    orange: { soft: '255 237 213', solid: '#f97316' },
    yellow: { soft: '254 243 199', solid: '#facc15' },
    blue: { soft: '234 241 255', solid: '#2a78d6' },
    green: { soft: '220 252 231', solid: '#0ca30c' },
  },
  dark: {
    red: { soft: '76 26 30', solid: '#ef4444' },
    orange: { soft: '74 36 14', solid: '#fb923c' },
    yellow: { soft: '66 46 12', solid: '#fde047' },
    blue: { soft: '27 58 110', solid: '#3987e5' },
    green: { soft: '12 58 42', solid: '#22c55e' },
  },
};

export function alertStyle(hit: AlertHit, ring = 2): CSSProperties {
  const theme = useSessionStore.getState().theme === 'dark' ? 'dark' : 'light';
  const values = ALERT_THEME_VALUES[theme][hit.color.key];
  return {
    ...alertBlinkStyle(values.solid, values.soft),
    backgroundColor: 'var(--alert-bg)',
    boxShadow: `inset 0 0 0 ${ring}px var(${hit.color.solid})`,
  };
}

/** The ink colour of an alerted number. */
export function alertInk(hit: AlertHit): string {
  return `rgb(var(${hit.color.ink}))`;
}

export function alertBlinkClass(hit: AlertHit | null | undefined): string | undefined {
  return hit?.rule.blink ? 'qlm-alert-blink' : undefined;
}

/** An alerted value inside a table cell. */
export function AlertPill({ hit, children }: { hit: AlertHit; children: ReactNode }) {
  const Icon = hit.color.Icon;
  return (
    <span
      title={hit.title}
      data-alert={hit.color.key}
      className={cn(
        'inline-flex h-[22px] items-center gap-1 whitespace-nowrap rounded-full px-2 font-semibold',
        alertBlinkClass(hit),
      )}
      style={{ ...alertStyle(hit, 1), color: alertInk(hit) }}
    >
      <Icon size={13} aria-hidden="true" />
      {children}
    </span>
  );
}

export interface GoalStatus {
  label: string;
  withGoal: string;
  color: string;
  Icon: LucideIcon;
}

/** The service level against its goal, both in percent. */
export function goalStatus(value: number, goal: number): GoalStatus {
  if (typeof value !== 'number' || !Number.isFinite(value)) {
    return { label: 'Sem chamadas', withGoal: 'Sem chamadas', color: 'var(--viz-off)', Icon: Clock };
  }
  if (value >= goal)
    return { label: 'Na meta', withGoal: `Na meta de ${goal}%`, color: 'var(--viz-good)', Icon: Check };
  if (value >= goal - 15) {
    return {
      label: 'Atenção',
      withGoal: `Atenção · meta de ${goal}%`,
      color: 'var(--viz-warning)',
      Icon: TriangleAlert,
    };
  }
  return {
    label: 'Abaixo da meta',
    withGoal: `Abaixo da meta de ${goal}%`,
    color: 'var(--viz-critical)',
    Icon: CircleX,
  };
}

export function ServiceLevelPill({ v, goal }: { v: number; goal: number }) {
  const status = goalStatus(v, goal);
  const Icon = status.Icon;
  return (
    <span
      title={status.label}
      className="inline-flex h-[22px] items-center gap-1 whitespace-nowrap rounded-full bg-surface-2 px-2 font-semibold"
    >
      <Icon size={13} aria-hidden="true" style={{ color: status.color }} />
      {formatWidgetPercent(v)}
    </span>
  );
}

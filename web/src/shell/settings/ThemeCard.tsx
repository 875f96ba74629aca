import { Check, type LucideIcon } from 'lucide-react';
import type { Theme } from '../../session/sessionFields';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';

export interface ThemePreviewColors {
  chrome: string;
  surface: string;
  line: string;
  primary: string;
}

// The preview shows the other theme while this one is active, so it cannot take the live tokens.
export const THEME_PREVIEW_COLORS: Readonly<Record<Theme, ThemePreviewColors>> = {
  light: { chrome: '#F5F7FA', surface: '#FFFFFF', line: '#E3E8EF', primary: '#0066FF' },
  dark: { chrome: '#081428', surface: '#122443', line: '#25406A', primary: '#3B9EFF' },
};

export interface ThemeCardProps {
  value: Theme;
  label: string;
  icon: LucideIcon;
  selected: boolean;
  onSelect: (value: Theme) => void;
}

function ThemePreview({ colors }: { colors: ThemePreviewColors }) {
  const square = 'h-2.5 w-2.5 rounded-sm';
  return (
    <div
      aria-hidden="true"
      className="flex h-[72px] gap-2 overflow-hidden rounded-md p-2"
      style={{ backgroundColor: colors.chrome }}
    >
      <div className="flex w-4 flex-col items-center gap-1.5 pt-0.5">
        <span className={square} style={{ backgroundColor: colors.primary }} />
        <span className={square} style={{ backgroundColor: colors.line }} />
        <span className={square} style={{ backgroundColor: colors.line }} />
      </div>
      <div className="flex flex-1 flex-col gap-1.5 rounded p-2" style={{ backgroundColor: colors.surface }}>
        <span className="h-1.5 w-1/2 rounded-full" style={{ backgroundColor: colors.line }} />
        <span className="h-1.5 w-3/4 rounded-full" style={{ backgroundColor: colors.line }} />
        <span className="h-1.5 w-6 rounded-full" style={{ backgroundColor: colors.primary }} />
      </div>
    </div>
  );
}

export function ThemeCard({ value, label, icon: Icon, selected, onSelect }: ThemeCardProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      data-theme-card={value}
      onClick={() => onSelect(value)}
      className={cn(
        'flex flex-col gap-2 rounded-xl border-2 bg-surface p-2 text-left transition-colors',
        FOCUS_RING,
        selected ? 'border-primary-500' : 'border-line hover:border-line-strong',
      )}
    >
      <ThemePreview colors={THEME_PREVIEW_COLORS[value]} />
      <span className="flex items-center gap-1.5 px-1 text-[13px] font-medium text-fg">
        <Icon size={14} aria-hidden="true" />
        <span className="flex-1">{label}</span>
        {selected ? <Check size={14} className="text-primary-500" aria-hidden="true" /> : null}
      </span>
    </button>
  );
}

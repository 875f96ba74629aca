import { cn } from '../../core/ui/cn';

export interface SelectOption {
  key: string;
  label: string;
}

export interface SelectGroup {
  label: string;
  options: SelectOption[];
}

export interface SelectFieldProps {
  label: string;
  value: string;
  /** Plain options first, then the groups under their headings. */
  options?: SelectOption[];
  groups?: SelectGroup[];
  onChange(key: string): void;
  className?: string;
}

/** A native select named and titled by its label. */
export function SelectField({
  label,
  value,
  options = [],
  groups = [],
  onChange,
  className,
}: SelectFieldProps) {
  return (
    <select
      aria-label={label}
      title={label}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      className={cn(
        'h-8 min-w-0 rounded-md border border-line bg-surface px-2 text-[12.5px] text-fg focus:outline-none focus:ring-2 focus:ring-primary-400',
        className,
      )}
    >
      {options.map((o) => (
        <option key={o.key} value={o.key}>
          {o.label}
        </option>
      ))}
      {groups.map((g, i) => (
        <optgroup key={`${i}-${g.label}`} label={g.label}>
          {g.options.map((o) => (
            <option key={o.key} value={o.key}>
              {o.label}
            </option>
          ))}
        </optgroup>
      ))}
    </select>
  );
}

/** Consecutive items of one category form a group; a category that comes back later starts a new one. */
export function groupByCategory<T extends { cat: string }>(
  items: readonly T[],
): { cat: string; items: T[] }[] {
  const groups: { cat: string; items: T[] }[] = [];
  for (const item of items) {
    const last = groups[groups.length - 1];
    if (last && last.cat === item.cat) last.items.push(item);
    else groups.push({ cat: item.cat, items: [item] });
  }
  return groups;
}

import {
  ArrowDownUp,
  Bot,
  CalendarClock,
  CalendarDays,
  Clock,
  Coffee,
  Filter,
  Layers,
  MessagesSquare,
  PhoneCall,
  PhoneOff,
  ScanSearch,
  SmilePlus,
  Users,
  type LucideIcon,
} from 'lucide-react';
import type { ReportDefinition } from '../model/definition';
import { REPORT_TYPES, type ReportType, type ReportTypeIcon } from '../model/types';
import type { ReportFact } from '../export/exportPieces';

export const TYPE_ICONS: Record<ReportTypeIcon, LucideIcon> = {
  Layers,
  Users,
  PhoneCall,
  Coffee,
  ScanSearch,
  MessagesSquare,
  Bot,
  SmilePlus,
  CalendarClock,
  PhoneOff,
};

export function typeIcon(type: ReportType): LucideIcon {
  return TYPE_ICONS[REPORT_TYPES[type].icon];
}

const FACT_ICONS: Record<Exclude<ReportFact['key'], 'type'>, LucideIcon> = {
  period: CalendarDays,
  when: Clock,
  filters: Filter,
  order: ArrowDownUp,
};

export function ReportFacts({ report, facts }: { report: ReportDefinition; facts: ReportFact[] }) {
  return (
    <div
      className="flex min-w-0 flex-wrap items-center gap-x-4 gap-y-1 text-[12.5px] text-fg-2"
      data-testid="report-facts"
    >
      {facts.map((fact) => {
        const Icon = fact.key === 'type' ? typeIcon(report.type) : FACT_ICONS[fact.key];
        return (
          <span
            key={fact.key}
            className={
              fact.key === 'filters'
                ? 'flex min-w-0 max-w-full items-center gap-1.5'
                : 'flex items-center gap-1.5'
            }
          >
            <Icon size={13} className="shrink-0 text-fg-3" aria-hidden="true" />
            {fact.strong && <span className="font-semibold text-fg">{fact.strong}</span>}
            {fact.text && (
              <span className={fact.key === 'filters' ? 'min-w-0 truncate' : undefined}>{fact.text}</span>
            )}
          </span>
        );
      })}
    </div>
  );
}

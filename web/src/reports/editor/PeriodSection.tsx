/** The editor's period: a named one or chosen dates, and the hours and weekdays the report counts. */
import { DateInput } from '../../core/ui/DateInput';
import { PeriodOrderHint } from './PeriodOrderHint';
import { WEEKDAY_ABBR, WEEK_ORDER, addDays, isoDateOf, pad2 } from '../../supervisor/data/formatters';
import type { OptionList } from '../../supervisor/data/labels';
import type { PeriodKind, ReportDefinition } from '../model/definition';
import { PERIOD_OPTIONS } from '../model/labels';
import { ChoiceChips, EditorSection, FilterChips, SelectBox } from './controls';
import { setHourFrom, setHourTo, weekdaysFromChips, DEFAULT_HOURS, type EditStep } from './editRules';

const HOUR_FROM_OPTIONS: OptionList = Array.from({ length: 24 }, (_, h) => [String(h), `${pad2(h)}:00`]);
const HOUR_TO_OPTIONS: OptionList = Array.from({ length: 24 }, (_, i) => [
  String(i + 1),
  `${pad2(i + 1)}:00`,
]);
const WEEKDAY_OPTIONS: OptionList = WEEK_ORDER.map((d) => [String(d), WEEKDAY_ABBR[d]]);
const HOURS_OPTIONS: OptionList = [
  ['all', 'Dia todo'],
  ['part', 'Só um horário'],
];

export interface PeriodSectionProps {
  d: ReportDefinition;
  change: (step: EditStep) => void;
}

export function PeriodSection({ d, change }: PeriodSectionProps) {
  const today = isoDateOf(new Date());

  return (
    <EditorSection title="Período">
      <ChoiceChips
        label="Período"
        options={PERIOD_OPTIONS}
        value={d.period.kind}
        onPick={(v) =>
          change((x) => {
            x.period =
              v === 'custom'
                ? { kind: 'custom', from: isoDateOf(addDays(new Date(), -6)), to: isoDateOf(new Date()) }
                : { kind: v as PeriodKind };
          })
        }
      />
      {d.period.kind === 'custom' && (
        <div className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
          <label htmlFor="rep-from">De</label>
          <DateInput
            id="rep-from"
            value={d.period.from ?? today}
            max={today}
            onChange={(v) => {
              if (v) change((x) => void (x.period.from = v));
            }}
          />
          <label htmlFor="rep-to">até</label>
          <DateInput
            id="rep-to"
            value={d.period.to ?? today}
            min={d.period.from}
            max={today}
            onChange={(v) => {
              if (v) change((x) => void (x.period.to = v));
            }}
          />
          <PeriodOrderHint from={d.period.from ?? today} to={d.period.to ?? today} />
        </div>
      )}
      <ChoiceChips
        label="Horário"
        options={HOURS_OPTIONS}
        value={d.hours ? 'part' : 'all'}
        onPick={(v) =>
          change((x) => {
            x.hours = v === 'part' ? (x.hours ?? { ...DEFAULT_HOURS }) : null;
          })
        }
      />
      {d.hours && (
        <div className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
          <label htmlFor="rep-hfrom">Das</label>
          <SelectBox
            id="rep-hfrom"
            width={100}
            value={String(d.hours.from)}
            options={HOUR_FROM_OPTIONS}
            onChange={(v) => change((x) => setHourFrom(x, Number(v)))}
          />
          <label htmlFor="rep-hto">às</label>
          <SelectBox
            id="rep-hto"
            width={100}
            value={String(d.hours.to)}
            options={HOUR_TO_OPTIONS}
            onChange={(v) => change((x) => setHourTo(x, Number(v)))}
          />
        </div>
      )}
      <FilterChips
        label="Dias da semana"
        all="Todos os dias"
        options={WEEKDAY_OPTIONS}
        selected={d.weekdays.map(String)}
        onChange={(v) =>
          change((x) => {
            x.weekdays = weekdaysFromChips(v);
          })
        }
      />
    </EditorSection>
  );
}

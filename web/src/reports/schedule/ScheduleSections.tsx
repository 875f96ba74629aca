/**
 * The schedule dialog's sections: when it goes (how often, on which days, at what time), the saved
 * schedule's state (on or off, its next and last sending), and its last deliveries.
 */
import { Chip } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
import {
  HOUR_OPTIONS,
  SCHEDULE_FREQUENCIES,
  WEEKDAY_OPTIONS,
  chooseFrequency,
  deliveryBadge,
  formatScheduleStamp,
  minuteOptions,
  type ReportSchedule,
  type ScheduleBody,
  type ScheduleDelivery,
} from './scheduleModel';
import { CheckboxRow, SELECT, ScheduleSection } from './scheduleParts';

type Change = (next: ScheduleBody) => void;

export function ScheduleWhen({
  edited,
  locked,
  change,
}: {
  edited: ScheduleBody;
  locked: boolean;
  change: Change;
}) {
  const [hh, mm] = edited.send_time.split(':');
  return (
    <ScheduleSection title="Quando">
      <div role="radiogroup" aria-label="Frequência" className="grid grid-cols-4 gap-2">
        {SCHEDULE_FREQUENCIES.map(([code, label]) => {
          const on = edited.frequency === code;
          return (
            <button
              key={code}
              type="button"
              role="radio"
              aria-checked={on}
              tabIndex={on ? 0 : -1}
              onKeyDown={onRadioKeyDown}
              disabled={locked}
              onClick={() => change(chooseFrequency(edited, code))}
              className={cn(
                'h-8 rounded-md border text-[12.5px] disabled:opacity-50',
                on
                  ? 'border-primary-500 bg-primary-500 font-semibold text-white'
                  : 'border-line bg-surface text-fg hover:bg-hover',
              )}
            >
              {label}
            </button>
          );
        })}
      </div>
      <div className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
        {edited.frequency === 'weekly' && (
          <>
            <span>na</span>
            <select
              aria-label="Dia da semana"
              className={SELECT}
              disabled={locked}
              value={edited.weekday ?? 1}
              onChange={(e) => change({ ...edited, weekday: Number(e.target.value) })}
            >
              {WEEKDAY_OPTIONS.map(([n, label]) => (
                <option key={n} value={n}>
                  {label}
                </option>
              ))}
            </select>
          </>
        )}
        {edited.frequency === 'monthly' && (
          <>
            <span>no</span>
            <select
              aria-label="Dia do mês"
              className={SELECT}
              disabled={locked}
              value={edited.month_day ?? 1}
              onChange={(e) => change({ ...edited, month_day: Number(e.target.value) })}
            >
              {Array.from({ length: 28 }, (_, i) => i + 1).map((d) => (
                <option key={d} value={d}>
                  dia {d}
                </option>
              ))}
              <option value={0}>último dia</option>
            </select>
          </>
        )}
        <span>às</span>
        <select
          aria-label="Hora"
          className={SELECT}
          disabled={locked}
          value={hh}
          onChange={(e) => change({ ...edited, send_time: `${e.target.value}:${mm}` })}
        >
          {HOUR_OPTIONS.map((h) => (
            <option key={h} value={h}>
              {h}
            </option>
          ))}
        </select>
        <span>:</span>
        <select
          aria-label="Minutos"
          className={SELECT}
          disabled={locked}
          value={mm}
          onChange={(e) => change({ ...edited, send_time: `${hh}:${e.target.value}` })}
        >
          {minuteOptions(mm).map((m) => (
            <option key={m} value={m}>
              {m}
            </option>
          ))}
        </select>
        <span>no horário da empresa</span>
      </div>
    </ScheduleSection>
  );
}

export function ScheduleState({
  edited,
  saved,
  timeZone,
  locked,
  enabledOn,
  change,
}: {
  edited: ScheduleBody;
  saved: ReportSchedule;
  timeZone: string;
  locked: boolean;
  enabledOn: boolean;
  change: Change;
}) {
  return (
    <ScheduleSection title="Situação">
      <CheckboxRow
        on={enabledOn}
        label="Envio ativo"
        hint={enabledOn ? undefined : 'pausado: nada é enviado até você ativar de novo'}
        disabled={locked}
        onToggle={() => change({ ...edited, enabled: edited.enabled === false })}
      />
      <div className="text-[13px] text-fg-2">
        Próximo envio:{' '}
        <strong className="text-fg">
          {saved.enabled && !saved.paused_by_admin ? formatScheduleStamp(saved.next_run_at, timeZone) : '—'}
        </strong>
      </div>
      <div className="flex flex-wrap items-center gap-1.5 text-[13px] text-fg-2">
        Último envio:
        {saved.last_status ? (
          <>
            <strong className="text-fg">{formatScheduleStamp(saved.last_run_at, timeZone)}</strong>
            <Chip tone={deliveryBadge(saved.last_status).tone}>{deliveryBadge(saved.last_status).label}</Chip>
          </>
        ) : (
          <strong className="text-fg">ainda não houve</strong>
        )}
      </div>
      {saved.last_error && <div className="text-[12.5px] text-danger">{saved.last_error}</div>}
    </ScheduleSection>
  );
}

export function ScheduleDeliveries({
  deliveries,
  timeZone,
}: {
  deliveries: ScheduleDelivery[];
  timeZone: string;
}) {
  return (
    <ScheduleSection title="Últimos envios">
      <ul className="flex flex-col gap-1.5" data-testid="schedule-deliveries">
        {deliveries.slice(0, 5).map((d) => (
          <li key={String(d.id ?? d.started_at)} className="text-[12.5px]">
            <div className="flex items-center gap-2">
              <span className="tabular-nums text-fg">{formatScheduleStamp(d.started_at, timeZone)}</span>
              <Chip tone={deliveryBadge(d.status).tone}>{deliveryBadge(d.status).label}</Chip>
              {d.manual && <span className="text-fg-3">enviado agora</span>}
              <span className="ml-auto truncate text-fg-3">{d.period_label}</span>
            </div>
            {d.error && <div className="text-danger">{d.error}</div>}
          </li>
        ))}
      </ul>
    </ScheduleSection>
  );
}

/** The week of the schedule, the time-off request form and the agent's requests. */
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { DateInput } from '../../core/ui/DateInput';
import { IconButton } from '../../core/ui/IconButton';
import { appLog } from '../../core/log/appLog';
import { wfmApi } from './wfmApi';
import {
  apiErrorOf,
  clockOf,
  formatDayMonth,
  requestStatusOf,
  startOfWeek,
  toIsoDate,
  weekdayOf,
  WFM_EXCEPTION_LABELS,
  WFM_EXCEPTION_TONES,
  WFM_REQUEST_KINDS,
} from './wfmFormat';
import { useWfmTodayStore, type WfmException, type WfmShift } from './wfmTodayStore';
import { refusalText } from '../../core/format/serverText';

export interface WfmDay {
  date: string;
  shift: WfmShift | null;
  breaks: number;
  exception: WfmException | null;
  holiday: string;
}
export interface WfmRequest {
  id: string | number;
  date: string;
  kind: string;
  status: string;
  decision_note: string;
}
export interface WfmWeek {
  days: WfmDay[];
  requests: WfmRequest[];
}

const WEEK_ERROR = 'Não foi possível ler a semana.';
const CANCEL_ERROR = 'Não foi possível cancelar o pedido.';
const CONFLICT_TEXT = 'Já existe folga, pedido ou exceção nesse período.';

export function WfmDayRow({ day, today }: { day: WfmDay; today: boolean }) {
  const ex = day.exception;
  const approvedOff = ex?.status === 'approved' && ex.kind !== 'custom';
  let body;
  if (approvedOff && ex) {
    body = <Chip tone={WFM_EXCEPTION_TONES[ex.kind]}>{ex.label || WFM_EXCEPTION_LABELS[ex.kind] || ''}</Chip>;
  } else if (day.shift) {
    body = (
      <>
        <span className="font-mono tabular-nums">
          {clockOf(day.shift.start)}–{clockOf(day.shift.end)}
        </span>
        {ex?.status === 'approved' && ex.kind === 'custom' ? (
          <Chip tone="neutral">{ex.label || 'Horário diferente'}</Chip>
        ) : null}
        {day.breaks > 0 ? (
          <span className="text-[11.5px] text-fg-3">
            {day.breaks}
            {day.breaks > 1 ? ' pausas' : ' pausa'}
          </span>
        ) : null}
      </>
    );
  } else {
    body = <span className="text-fg-3">{day.holiday || '—'}</span>;
  }
  return (
    <div
      className={cn(
        'flex flex-col rounded-lg border border-line text-[12.5px]',
        today && 'border-primary-500',
      )}
      data-wfm-day={day.date}
    >
      <div
        className={cn(
          'rounded-t-lg px-2 py-1 text-center font-medium',
          today ? 'bg-selected text-primary-600 dark:text-primary-300' : 'bg-surface-2 text-fg-2',
        )}
      >
        {weekdayOf(day.date)} {formatDayMonth(day.date)}
      </div>
      <div className="flex min-h-[40px] flex-col items-center justify-center gap-1 p-2 text-center">
        {body}
      </div>
      {ex?.status === 'requested' ? (
        <div className="flex justify-center pb-2">
          <Chip tone="warn">Pedido: {WFM_EXCEPTION_LABELS[ex.kind] ?? ''}</Chip>
        </div>
      ) : null}
    </div>
  );
}

export function WfmRequestForm({ onDone, onCancel }: { onDone: () => void; onCancel: () => void }) {
  const today = toIsoDate(new Date());
  const [from, setFrom] = useState(() => toIsoDate(new Date(), 1));
  const [to, setTo] = useState('');
  const [kind, setKind] = useState('day_off');
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const [sending, setSending] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (sending) return;
    if (!from) return setError('Escolha a data.');
    if (to && to < from) return setError('A data final é anterior à inicial.');
    setError('');
    setSending(true);
    try {
      const answer = await wfmApi.createRequest({
        date_from: from,
        date_to: to || from,
        kind,
        note: note.trim(),
      });
      if (answer?.success) {
        onDone();
        return;
      }
      setError(
        answer?.error?.code === 'WFM_CALENDAR_CONFLICT'
          ? CONFLICT_TEXT
          : refusalText(answer, 'wfm_request') || 'Não foi possível enviar o pedido.',
      );
    } catch (err) {
      const info = apiErrorOf(err);
      setError(
        info.code === 'WFM_CALENDAR_CONFLICT'
          ? CONFLICT_TEXT
          : info.status === 422
            ? 'Confira as datas: o pedido começa hoje ou depois e termina no mesmo dia ou mais tarde.'
            : 'Não foi possível enviar o pedido.',
      );
    } finally {
      setSending(false);
    }
  };

  const label = 'flex flex-col gap-1 text-[12px] text-fg-2';
  return (
    <form
      className="flex flex-col gap-2 rounded-lg border border-line bg-surface-2 p-3"
      onSubmit={submit}
      noValidate
    >
      <div className="flex flex-wrap items-end gap-3">
        <label className={label} htmlFor="wfm-request-from">
          De
          <DateInput id="wfm-request-from" value={from} onChange={setFrom} min={today} />
        </label>
        <label className={label} htmlFor="wfm-request-to">
          Até
          <DateInput id="wfm-request-to" value={to} onChange={setTo} min={from || today} />
        </label>
        <label className={label}>
          Tipo
          <select
            className="h-9 rounded-lg border border-line bg-surface px-2 text-[13px] text-fg"
            value={kind}
            onChange={(e) => setKind(e.target.value)}
          >
            {WFM_REQUEST_KINDS.map((k) => (
              <option key={k.kind} value={k.kind}>
                {k.label}
              </option>
            ))}
          </select>
        </label>
        <label className={cn(label, 'min-w-[200px] flex-1')}>
          Motivo
          <input
            className="h-9 rounded-lg border border-line bg-surface px-2 text-[13px] text-fg"
            maxLength={200}
            placeholder="Opcional"
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </label>
        <Button type="button" variant="secondary" size="md" onClick={onCancel}>
          Cancelar
        </Button>
        <Button type="submit" size="md" loading={sending} disabled={sending}>
          Enviar pedido
        </Button>
      </div>
      {error ? (
        <p className="text-[12.5px] text-danger" role="alert">
          {error}
        </p>
      ) : null}
      <p className="text-[12px] text-fg-3">
        O pedido vai para o supervisor. Até a resposta, a escala continua valendo.
      </p>
    </form>
  );
}

export function WfmWeekView({ className }: { className?: string }) {
  const serverTime = useWfmTodayStore((s) => s.today?.server_time ?? '');
  const [monday, setMonday] = useState(() => startOfWeek(new Date()));
  const [week, setWeek] = useState<WfmWeek | null>(null);
  const [error, setError] = useState('');
  const [formOpen, setFormOpen] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const mondayIso = toIsoDate(monday);
  /** Loads the week; `keepError` leaves a cancel's failure shown through the reload it triggers. */
  const load = useCallback(
    async (keepError = false) => {
      try {
        const answer = await wfmApi.myWeek(mondayIso);
        if (!mounted.current) return;
        if (answer?.success && answer.data) {
          setWeek(answer.data as WfmWeek);
          if (!keepError) setError('');
        } else {
          setError(refusalText(answer, 'wfm_week') || WEEK_ERROR);
        }
      } catch (e) {
        if (!mounted.current) return;
        appLog.warn('wfm_week_load_failed', { message: e instanceof Error ? e.message : String(e) });
        setError(WEEK_ERROR);
      }
    },
    [mondayIso],
  );

  useEffect(() => {
    void load();
  }, [load, serverTime]);

  const cancel = async (id: string | number) => {
    let failure = '';
    try {
      const answer = await wfmApi.cancelRequest(id);
      if (!answer?.success) failure = refusalText(answer, 'wfm_cancel') || CANCEL_ERROR;
    } catch (e) {
      failure =
        apiErrorOf(e).code === 'WFM_CALENDAR_NOT_REQUESTED' ? 'Este pedido já foi respondido.' : CANCEL_ERROR;
    }
    if (!mounted.current) return;
    if (failure) setError(failure);
    await load(!!failure);
  };

  const todayIso = toIsoDate(new Date());
  const sunday = toIsoDate(monday, 6);
  return (
    <section className={cn('flex flex-col gap-3 rounded-xl border border-line bg-surface p-4', className)}>
      <div className="flex flex-wrap items-center gap-2">
        <CalendarDays size={16} className="text-primary-500" aria-hidden="true" />
        <h3 className="text-[14px] font-semibold text-fg">Minha semana</h3>
        <IconButton
          size={28}
          title="Semana anterior"
          aria-label="Semana anterior"
          onClick={() =>
            setMonday(startOfWeek(new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() - 7)))
          }
        >
          <ChevronLeft size={14} aria-hidden="true" />
        </IconButton>
        <span className="font-mono text-[13px] tabular-nums text-fg-2" data-wfm-range>
          {formatDayMonth(mondayIso)} – {formatDayMonth(sunday)}
        </span>
        <IconButton
          size={28}
          title="Semana seguinte"
          aria-label="Semana seguinte"
          onClick={() =>
            setMonday(startOfWeek(new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + 7)))
          }
        >
          <ChevronRight size={14} aria-hidden="true" />
        </IconButton>
        <span className="flex-1" />
        <Button size="sm" variant="secondary" onClick={() => setFormOpen((o) => !o)}>
          Pedir folga
        </Button>
      </div>
      {error ? (
        <p className="text-[12.5px] text-warn" data-wfm-week-error>
          {error}
        </p>
      ) : null}
      {!week ? (
        <div className="flex justify-center p-4 text-fg-3" aria-label="Carregando">
          <span className="h-5 w-5 animate-spin rounded-full border-2 border-line border-t-primary-500" />
        </div>
      ) : (
        <div className="grid grid-cols-7 gap-2">
          {week.days.map((d) => (
            <WfmDayRow key={d.date} day={d} today={d.date === todayIso} />
          ))}
        </div>
      )}
      {formOpen ? (
        <WfmRequestForm
          onDone={() => {
            setFormOpen(false);
            void load();
          }}
          onCancel={() => setFormOpen(false)}
        />
      ) : null}
      {week && week.requests.length > 0 ? (
        <div className="flex flex-col gap-1">
          <h4 className="text-[13px] font-semibold text-fg">Meus pedidos</h4>
          <ul className="flex flex-col divide-y divide-line">
            {week.requests.map((r) => {
              const status = requestStatusOf(r.status);
              return (
                <li
                  key={r.id}
                  className="flex items-center gap-3 py-1.5 text-[12.5px]"
                  data-wfm-request={r.id}
                >
                  <span className="font-mono tabular-nums">{formatDayMonth(r.date)}</span>
                  <span>{WFM_EXCEPTION_LABELS[r.kind] ?? r.kind}</span>
                  <Chip tone={status.tone}>{status.label}</Chip>
                  {r.decision_note ? (
                    <span className="min-w-0 truncate text-fg-3" title={r.decision_note}>
                      {r.decision_note}
                    </span>
                  ) : null}
                  <span className="flex-1" />
                  {r.status === 'requested' ? (
                    <Button
                      size="sm"
                      variant="ghost"
                      title="Cancelar o pedido"
                      onClick={() => void cancel(r.id)}
                    >
                      Cancelar
                    </Button>
                  ) : null}
                </li>
              );
            })}
          </ul>
        </div>
      ) : null}
    </section>
  );
}

/**
 * The e-mail schedule of one saved report: when it goes, to whom, with which attachments, and its last
 * deliveries. The dialog keeps the schedule being edited; the server keeps the saved one. Before a save or
 * a sending it runs the page's `prepare` so that the server mails the report as the supervisor sees it.
 * One action runs at a time; an answer for a dialog already closed (or opened for another report) is
 * dropped, except a save or removal, which still reaches `onSaved`.
 */
import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent, type ReactNode } from 'react';
import { CalendarClock, CalendarDays, Check, LoaderCircle, Mail, Send, Trash2, X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { useSessionStore } from '../../session/sessionStore';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import type { ReportDefinition } from '../model/definition';
import { PERIOD_LABELS } from '../model/labels';
import {
  DEFAULT_TIMEZONE,
  HOUR_OPTIONS,
  MAX_RECIPIENTS,
  SCHEDULE_FAILED_TEXT,
  SCHEDULE_FREQUENCIES,
  SCHEDULE_PERIOD_TEXTS,
  WEEKDAY_OPTIONS,
  addRecipients,
  chooseFrequency,
  defaultSchedule,
  deliveryBadge,
  formatScheduleStamp,
  minuteOptions,
  periodAdvice,
  recipientsText,
  scheduleBody,
  scheduleErrorText,
  scheduleSentenceParts,
  toggleFormat,
  type ReportSchedule,
  type ScheduleBody,
  type ScheduleDelivery,
} from './scheduleModel';

export interface ScheduleDialogProps {
  report: ReportDefinition;
  prepare: () => Promise<void>;
  onClose: () => void;
  onSaved: (schedule: ReportSchedule | null, message: string) => void;
}

type Action = 'none' | 'save' | 'send' | 'delete';

export function ScheduleSection({ title, children }: { title: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-[11px] font-semibold uppercase tracking-wide text-fg-3">{title}</h3>
      {children}
    </section>
  );
}

const NOTICE_TONES = {
  ok: 'bg-ok-soft text-ok',
  warn: 'bg-warn-soft text-warn',
  danger: 'bg-danger-soft text-danger',
};

export function ScheduleNotice({ tone, children }: { tone: 'ok' | 'warn' | 'danger'; children: ReactNode }) {
  return (
    <div
      role={tone === 'danger' ? 'alert' : 'status'}
      className={cn('rounded-lg px-3 py-2 text-[12.5px]', NOTICE_TONES[tone])}
    >
      {children}
    </div>
  );
}

export function CheckboxRow({
  on,
  label,
  hint,
  disabled,
  onToggle,
}: {
  on: boolean;
  label: string;
  hint?: string;
  disabled?: boolean;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={on}
      disabled={disabled}
      onClick={onToggle}
      className="flex items-center gap-2 text-left text-[13px] disabled:opacity-50"
    >
      <span
        className={cn(
          'flex h-4 w-4 shrink-0 items-center justify-center rounded border',
          on ? 'border-primary-500 bg-primary-500' : 'border-line-strong bg-surface',
        )}
        aria-hidden="true"
      >
        {on && <Check size={12} strokeWidth={3} className="text-white" />}
      </span>
      <span className="font-semibold text-fg">{label}</span>
      {hint && <span className="text-fg-3">· {hint}</span>}
    </button>
  );
}

const SELECT =
  'h-8 rounded-md border border-line bg-surface px-2 text-[13px] text-fg disabled:opacity-50 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400';

export function ScheduleDialog({ report, prepare, onClose, onSaved }: ScheduleDialogProps) {
  const [edited, setEdited] = useState<ScheduleBody>(() =>
    defaultSchedule(report, useSessionStore.getState().userEmail),
  );
  const [saved, setSaved] = useState<ReportSchedule | null>(null);
  const [deliveries, setDeliveries] = useState<ScheduleDelivery[]>([]);
  const [timeZone, setTimeZone] = useState(DEFAULT_TIMEZONE);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState('');
  const [pending, setPending] = useState('');
  const [action, setAction] = useState<Action>('none');
  const [message, setMessage] = useState('');
  const [lastSend, setLastSend] = useState<ScheduleDelivery | null>(null);
  const [confirmRemove, setConfirmRemove] = useState(false);
  const fieldRef = useRef<HTMLInputElement>(null);
  // Read synchronously by the actions, so a second start in the same tick is ignored.
  const actionRef = useRef<Action>('none');
  const openRef = useRef(true);
  const hadSchedule = saved !== null;

  useEffect(() => {
    openRef.current = true;
    let live = true;
    supervisorApi.reportSchedule(report.id).then(
      (answer) => {
        if (!live) return;
        const data = (answer?.data ?? {}) as {
          schedule?: ReportSchedule | null;
          timezone?: string;
          deliveries?: ScheduleDelivery[];
        };
        setTimeZone(data.timezone || DEFAULT_TIMEZONE);
        setDeliveries(Array.isArray(data.deliveries) ? data.deliveries.slice(0, 10) : []);
        if (data.schedule) {
          setSaved(data.schedule);
          setEdited(scheduleBody(data.schedule));
        }
        setLoading(false);
      },
      (error: unknown) => {
        if (!live) return;
        setLoadError(scheduleErrorText(error));
        setLoading(false);
      },
    );
    return () => {
      live = false;
      openRef.current = false;
    };
  }, [report.id]);

  // Escape closes the dialog before any handler of the page sees it.
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  });
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      event.preventDefault();
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const period = report.period.kind;
  const locked = loading || loadError !== '' || period === 'custom';
  const busy = action !== 'none';

  const change = (next: ScheduleBody) => {
    setEdited(next);
    setMessage('');
    setLastSend(null);
  };

  const take = (text: string): boolean => {
    const outcome = addRecipients(edited.recipients, text);
    if (outcome.ok === null) return true;
    if (outcome.ok === false) {
      setMessage(outcome.message);
      return false;
    }
    change({ ...edited, recipients: outcome.recipients });
    setPending('');
    return true;
  };

  const onFieldKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (['Enter', ',', ';', ' '].includes(event.key) && pending.trim()) {
      event.preventDefault();
      take(pending);
    } else if (event.key === 'Backspace' && pending === '' && edited.recipients.length > 0) {
      event.preventDefault();
      change({ ...edited, recipients: edited.recipients.slice(0, -1) });
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    const text = event.clipboardData.getData('text').trim();
    if (/[\s,;]/.test(text)) {
      event.preventDefault();
      take(text);
    }
  };

  /** The body to send, with any address still in the field taken over first; null when refused. */
  const collect = (): ScheduleBody | null => {
    let recipients = edited.recipients;
    if (pending.trim()) {
      const outcome = addRecipients(recipients, pending);
      if (outcome.ok === false) {
        setMessage(outcome.message);
        return null;
      }
      if (outcome.ok) {
        recipients = outcome.recipients;
        setEdited((e) => ({ ...e, recipients }));
        setPending('');
      }
    }
    if (recipients.length === 0) {
      setMessage('Informe pelo menos um destinatário.');
      fieldRef.current?.focus();
      return null;
    }
    const body: ScheduleBody = { ...edited, recipients: [...recipients], formats: [...edited.formats] };
    if (!hadSchedule) delete body.enabled;
    return body;
  };

  const begin = (kind: Action): boolean => {
    if (actionRef.current !== 'none') return false;
    actionRef.current = kind;
    setAction(kind);
    return true;
  };
  const finish = () => {
    actionRef.current = 'none';
    if (openRef.current) setAction('none');
  };

  const save = async () => {
    if (actionRef.current !== 'none' || locked) return;
    const body = collect();
    if (!body || !begin('save')) return;
    setMessage('');
    const firstMessage = hadSchedule ? 'Envio por e-mail atualizado' : 'Envio por e-mail agendado';
    try {
      await prepare();
      const answer = await supervisorApi.saveReportSchedule(report.id, body);
      if (answer?.data) onSaved(answer.data as ReportSchedule, firstMessage);
      else if (openRef.current) setMessage(SCHEDULE_FAILED_TEXT);
    } catch (error) {
      if (openRef.current) setMessage(scheduleErrorText(error));
    } finally {
      finish();
    }
  };

  const sendNow = async () => {
    if (actionRef.current !== 'none' || locked) return;
    const body = collect();
    if (!body || !begin('send')) return;
    setMessage('');
    setLastSend(null);
    try {
      await prepare();
      const answer = await supervisorApi.sendReportNow(report.id, body);
      if (!openRef.current) return;
      if (answer?.data) {
        const delivery = answer.data as ScheduleDelivery;
        setLastSend(delivery);
        setDeliveries((list) => [delivery, ...list].slice(0, 10));
      } else setMessage(SCHEDULE_FAILED_TEXT);
    } catch (error) {
      if (openRef.current) setMessage(scheduleErrorText(error));
    } finally {
      finish();
    }
  };

  const remove = async () => {
    if (!begin('delete')) return;
    setMessage('');
    try {
      await supervisorApi.deleteReportSchedule(report.id);
      onSaved(null, 'Envio por e-mail removido');
    } catch (error) {
      if (openRef.current) setMessage(scheduleErrorText(error));
    } finally {
      finish();
    }
  };

  const [hh, mm] = edited.send_time.split(':');
  const advice = periodAdvice(edited.frequency, period, edited.send_time);
  const shown = !loading && !loadError;
  const enabledOn = edited.enabled !== false;
  const sentence = scheduleSentenceParts(edited, period);

  return (
    <div
      role="presentation"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/20 p-4 dark:bg-black/40"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="schedule-title"
        className="flex max-h-[92vh] w-[620px] max-w-full flex-col rounded-2xl bg-surface shadow-pop"
      >
        <div className="flex shrink-0 items-center gap-3 border-b border-line px-5 py-3">
          <Mail size={18} className="shrink-0 text-primary-500" aria-hidden="true" />
          <div className="min-w-0 flex-1">
            <h2 id="schedule-title" className="text-[15px] font-semibold text-fg">
              Enviar por e-mail
            </h2>
            <div className="truncate text-[12px] text-fg-3">{report.name}</div>
          </div>
          <IconButton aria-label="Fechar" title="Fechar" onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>

        <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-5 py-4">
          {loading && (
            <div className="flex items-center gap-2 text-[13px] text-fg-3">
              <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
              Carregando…
            </div>
          )}
          {loadError && <ScheduleNotice tone="danger">{loadError}</ScheduleNotice>}
          {shown && period === 'custom' && (
            <ScheduleNotice tone="warn">
              Este relatório usa <strong>datas fixas</strong> e mandaria sempre os mesmos dados. Edite o
              período (por exemplo Ontem, Semana passada ou Mês passado) para poder agendar.
            </ScheduleNotice>
          )}
          {shown && saved?.paused_by_admin && (
            <ScheduleNotice tone="warn">
              O administrador pausou este envio. Ele volta quando o administrador retomar.
            </ScheduleNotice>
          )}

          {shown && (
            <>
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

              <ScheduleSection title="Dados enviados">
                <p className="text-[13px] text-fg-2">
                  <strong className="text-fg">{PERIOD_LABELS[period]}</strong>:{' '}
                  {SCHEDULE_PERIOD_TEXTS[period]}. O período é o do relatório; para mudar, edite o relatório.
                </p>
                {advice && <p className="text-[12.5px] text-warn">{advice}</p>}
              </ScheduleSection>

              <ScheduleSection title={`Para (${edited.recipients.length} de 10)`}>
                <div
                  className={cn(
                    'flex flex-wrap items-center gap-1.5 rounded-lg border border-line bg-surface px-2 py-1.5',
                    locked && 'opacity-50',
                  )}
                >
                  {edited.recipients.map((r) => (
                    <span
                      key={r}
                      className="inline-flex h-6 items-center gap-1 rounded-full bg-surface-2 pl-2.5 pr-1 text-[12px] text-fg"
                    >
                      {r}
                      <button
                        type="button"
                        title={`Tirar ${r}`}
                        aria-label={`Tirar ${r}`}
                        disabled={locked}
                        onClick={() =>
                          change({ ...edited, recipients: edited.recipients.filter((x) => x !== r) })
                        }
                        className="flex h-4 w-4 items-center justify-center rounded-full text-fg-3 hover:bg-hover hover:text-fg"
                      >
                        <X size={11} />
                      </button>
                    </span>
                  ))}
                  <input
                    ref={fieldRef}
                    aria-label="Adicionar destinatário"
                    className="h-6 min-w-[160px] flex-1 bg-transparent text-[13px] text-fg outline-none disabled:cursor-not-allowed"
                    placeholder={edited.recipients.length ? 'Mais um e-mail…' : 'nome@empresa.com.br'}
                    disabled={locked || edited.recipients.length >= MAX_RECIPIENTS}
                    value={pending}
                    onChange={(e) => {
                      setPending(e.target.value);
                      setMessage('');
                    }}
                    onKeyDown={onFieldKey}
                    onPaste={onPaste}
                    onBlur={() => {
                      if (pending.trim()) take(pending);
                    }}
                  />
                </div>
                <p className="text-[12px] text-fg-3">
                  Qualquer e-mail, de dentro ou de fora da empresa. As respostas vão para você.
                </p>
              </ScheduleSection>

              <ScheduleSection title="Anexos">
                <div className="flex flex-col gap-2">
                  <CheckboxRow
                    on={edited.formats.includes('pdf')}
                    label="PDF"
                    hint="tabela e gráfico"
                    disabled={locked}
                    onToggle={() => change({ ...edited, formats: toggleFormat(edited.formats, 'pdf') })}
                  />
                  <CheckboxRow
                    on={edited.formats.includes('csv')}
                    label="CSV"
                    hint="para o Excel"
                    disabled={locked}
                    onToggle={() => change({ ...edited, formats: toggleFormat(edited.formats, 'csv') })}
                  />
                </div>
                <p className="text-[12px] text-fg-3">
                  O corpo do e-mail sempre traz o resumo: as primeiras linhas e o total.
                </p>
              </ScheduleSection>

              {saved && (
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
                      {saved.enabled && !saved.paused_by_admin
                        ? formatScheduleStamp(saved.next_run_at, timeZone)
                        : '—'}
                    </strong>
                  </div>
                  <div className="flex flex-wrap items-center gap-1.5 text-[13px] text-fg-2">
                    Último envio:
                    {saved.last_status ? (
                      <>
                        <strong className="text-fg">
                          {formatScheduleStamp(saved.last_run_at, timeZone)}
                        </strong>
                        <Chip tone={deliveryBadge(saved.last_status).tone}>
                          {deliveryBadge(saved.last_status).label}
                        </Chip>
                      </>
                    ) : (
                      <strong className="text-fg">ainda não houve</strong>
                    )}
                  </div>
                  {saved.last_error && <div className="text-[12.5px] text-danger">{saved.last_error}</div>}
                </ScheduleSection>
              )}

              {deliveries.length > 0 && (
                <ScheduleSection title="Últimos envios">
                  <ul className="flex flex-col gap-1.5" data-testid="schedule-deliveries">
                    {deliveries.slice(0, 5).map((d) => (
                      <li key={String(d.id ?? d.started_at)} className="text-[12.5px]">
                        <div className="flex items-center gap-2">
                          <span className="tabular-nums text-fg">
                            {formatScheduleStamp(d.started_at, timeZone)}
                          </span>
                          <Chip tone={deliveryBadge(d.status).tone}>{deliveryBadge(d.status).label}</Chip>
                          {d.manual && <span className="text-fg-3">enviado agora</span>}
                          <span className="ml-auto truncate text-fg-3">{d.period_label}</span>
                        </div>
                        {d.error && <div className="text-danger">{d.error}</div>}
                      </li>
                    ))}
                  </ul>
                </ScheduleSection>
              )}

              {period !== 'custom' && edited.recipients.length > 0 && (
                <div className="flex items-start gap-2 rounded-lg bg-surface-2 px-3 py-2 text-[13px] text-fg-2">
                  <CalendarDays size={16} className="mt-0.5 shrink-0 text-primary-500" aria-hidden="true" />
                  <span data-testid="schedule-summary">
                    {sentence[0]}
                    <strong className="text-fg">{sentence[1]}</strong>
                    {sentence[2]}
                  </span>
                </div>
              )}
            </>
          )}

          {lastSend &&
            (lastSend.status === 'sent' ? (
              <ScheduleNotice tone="ok">
                Enviado agora para {recipientsText(lastSend.recipients ?? edited.recipients)}.
              </ScheduleNotice>
            ) : (
              <ScheduleNotice tone={lastSend.status === 'partial' ? 'warn' : 'danger'}>
                {lastSend.error || 'Não foi possível enviar.'}
              </ScheduleNotice>
            ))}

          {message && (
            <div role="alert" className="text-[12.5px] text-danger">
              {message}
            </div>
          )}
        </div>

        <div className="flex shrink-0 flex-wrap items-center gap-2 border-t border-line px-5 py-3">
          {saved &&
            (confirmRemove ? (
              <div className="flex items-center gap-2 text-[12.5px] text-fg-2">
                Parar de enviar?
                <Button
                  size="sm"
                  variant="danger"
                  loading={action === 'delete'}
                  disabled={busy}
                  onClick={remove}
                >
                  Remover
                </Button>
                <Button size="sm" variant="ghost" onClick={() => setConfirmRemove(false)}>
                  Não
                </Button>
              </div>
            ) : (
              <Button
                size="sm"
                variant="ghost"
                className="text-danger"
                icon={<Trash2 size={14} />}
                disabled={busy}
                onClick={() => setConfirmRemove(true)}
              >
                Remover
              </Button>
            ))}
          <div className="ml-auto flex items-center gap-2">
            <Button
              size="sm"
              icon={<Send size={14} />}
              title="Envia já, para os destinatários acima, com os dados do período"
              loading={action === 'send'}
              disabled={locked || busy}
              onClick={sendNow}
            >
              Enviar agora
            </Button>
            <Button size="sm" variant="ghost" onClick={onClose}>
              Cancelar
            </Button>
            <Button
              size="sm"
              variant="primary"
              icon={<CalendarClock size={14} />}
              loading={action === 'save'}
              disabled={locked || busy}
              onClick={save}
            >
              {saved ? 'Salvar' : 'Agendar'}
            </Button>
          </div>
        </div>
      </div>
    </div>
  );
}

/**
 * The e-mail schedule of one saved report: when it goes, to whom, with which attachments, and its last
 * deliveries. The dialog keeps the schedule being edited; the server keeps the saved one. Before a save or
 * a sending it runs the page's `prepare` so that the server mails the report as the supervisor sees it.
 * One action runs at a time; an answer for a dialog already closed (or opened for another report) is
 * dropped, except a save or removal, which still reaches `onSaved`.
 */
import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { CalendarClock, CalendarDays, LoaderCircle, Mail, Send, Trash2, X } from 'lucide-react';
import { useDialogFocus } from '../../core/ui/useDialogFocus';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { useSessionStore } from '../../session/sessionStore';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import type { ReportDefinition } from '../model/definition';
import { PERIOD_LABELS } from '../model/labels';
import {
  DEFAULT_TIMEZONE,
  MAX_RECIPIENTS,
  SCHEDULE_FAILED_TEXT,
  SCHEDULE_PERIOD_TEXTS,
  addRecipients,
  defaultSchedule,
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
import { CheckboxRow, ScheduleNotice, ScheduleSection } from './scheduleParts';
import { ScheduleDeliveries, ScheduleState, ScheduleWhen } from './ScheduleSections';

export interface ScheduleDialogProps {
  report: ReportDefinition;
  prepare: () => Promise<void>;
  onClose: () => void;
  onSaved: (schedule: ReportSchedule | null, message: string) => void;
}

type Action = 'none' | 'save' | 'send' | 'delete';

export function ScheduleDialog({ report, prepare, onClose, onSaved }: ScheduleDialogProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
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
        ref={panelRef}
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
          <IconButton aria-label="Fechar" title="Fechar" data-dialog-close onClick={onClose}>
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
              <ScheduleWhen edited={edited} locked={locked} change={change} />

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
                <ScheduleState
                  edited={edited}
                  saved={saved}
                  timeZone={timeZone}
                  locked={locked}
                  enabledOn={enabledOn}
                  change={change}
                />
              )}

              {deliveries.length > 0 && <ScheduleDeliveries deliveries={deliveries} timeZone={timeZone} />}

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

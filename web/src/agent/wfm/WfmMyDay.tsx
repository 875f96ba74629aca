/** The agent's schedule screen: today at a glance, the week, today's planned breaks and the pauses taken. */
import { useEffect, useState } from 'react';
import { CalendarClock } from 'lucide-react';
import { Chip } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import { formatDuration } from '../../core/format/duration';
import { wfmApi } from './wfmApi';
import {
  breakStatusOf,
  clockOf,
  pauseDurationSec,
  useServerCountdown,
  WFM_EXCEPTION_LABELS,
  WFM_NEXT_EVENT_LABELS,
  WFM_PAUSES_POLL_MS,
  type WfmPause,
} from './wfmFormat';
import { useWfmTodayStore, type WfmBreak, type WfmToday } from './wfmTodayStore';
import { WfmWeekView } from './WfmWeekView';

const BOX = 'flex flex-col gap-3 rounded-xl border border-line bg-surface p-4';
const PAUSES_ERROR = 'Não foi possível ler as pausas de hoje.';

export function WfmStat({
  label,
  value,
  hint,
  mono = false,
}: {
  label: string;
  value: string;
  hint?: string;
  mono?: boolean;
}) {
  return (
    <div
      className="min-w-0 flex-1 rounded-lg border border-line bg-surface-2 px-3 py-2"
      data-wfm-stat={label}
    >
      <div className="text-[11px] font-medium uppercase tracking-wide text-fg-3">{label}</div>
      <div
        className={cn('truncate text-[18px] font-semibold text-fg', mono && 'font-mono tabular-nums')}
        title={hint}
        data-wfm-stat-value
      >
        {value}
      </div>
      {hint ? <div className="text-[11.5px] text-fg-3">{hint}</div> : null}
    </div>
  );
}

export function WfmBreakRow({ item }: { item: WfmBreak }) {
  const status = breakStatusOf(item.status);
  return (
    <tr className="border-t border-line">
      <td className="py-1.5 pr-3">
        {item.name}
        {item.required ? <small className="ml-1 text-fg-3">obrigatória</small> : null}
      </td>
      <td className="py-1.5 pr-3 font-mono tabular-nums">{clockOf(item.start)}</td>
      <td className="py-1.5 pr-3 font-mono tabular-nums">{formatDuration(item.duration_min * 60)}</td>
      <td className="py-1.5 pr-3">± {item.window_min} min</td>
      <td className="py-1.5">
        <Chip tone={status.tone}>{status.label}</Chip>
      </td>
    </tr>
  );
}

function nowTileValue(today: WfmToday): { label: string; value: string } {
  if (today.shift) {
    const value =
      today.segment_now === 'break'
        ? 'Em pausa'
        : today.segment_now === 'work'
          ? 'Em atendimento'
          : 'Fora do turno';
    return { label: 'Agora, pela escala', value };
  }
  const ex = today.exception;
  return { label: 'Hoje', value: ex ? ex.label || WFM_EXCEPTION_LABELS[ex.kind] || '' : 'Folga' };
}

function usePauses(serverTime: string) {
  const [pauses, setPauses] = useState<WfmPause[] | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    let mounted = true;
    const load = async () => {
      try {
        const answer = await wfmApi.myPauses();
        if (!mounted) return;
        if (answer?.success && Array.isArray(answer.data)) {
          setPauses(answer.data as WfmPause[]);
          setError('');
        }
      } catch {
        if (mounted) setError(PAUSES_ERROR);
      }
    };
    void load();
    const timer = setInterval(() => void load(), WFM_PAUSES_POLL_MS);
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, [serverTime]);
  return { pauses, error };
}

export function WfmMyDay({ className }: { className?: string }) {
  const today = useWfmTodayStore((s) => s.today);
  const skew = useWfmTodayStore((s) => s.clockSkewMs);
  const { pauses, error } = usePauses(today?.server_time ?? '');
  const countdown = useServerCountdown(today?.next_event?.at, skew);

  if (!today) {
    return (
      <div className="flex justify-center p-8" aria-label="Carregando">
        <span className="h-6 w-6 animate-spin rounded-full border-2 border-line border-t-primary-500" />
      </div>
    );
  }
  const now = nowTileValue(today);
  const next = today.next_event;
  const adherence = today.adherence;
  const total = pauses ? pauses.reduce((sum, p) => sum + pauseDurationSec(p, skew), 0) : 0;

  return (
    <div className={cn('flex flex-col gap-4', className)} data-wfm-my-day>
      <section className={BOX}>
        <div className="flex items-center gap-2 text-[14px]">
          <CalendarClock size={16} className="text-primary-500" aria-hidden="true" />
          <h3 className="font-semibold text-fg">{today.schedule?.name}</h3>
          {today.shift ? (
            <span className="font-mono tabular-nums text-fg-2" title="Horário previsto do turno de hoje">
              {clockOf(today.shift.start)} – {clockOf(today.shift.end)}
            </span>
          ) : null}
        </div>
        <div className="flex flex-col gap-2 md:flex-row">
          <WfmStat label={now.label} value={now.value} />
          <WfmStat
            label={(next && WFM_NEXT_EVENT_LABELS[next.kind]) || 'Próxima mudança'}
            value={next ? `${clockOf(next.at)} · em ${formatDuration(countdown)}` : '—'}
            mono
          />
          {adherence && adherence.scheduled_sec > 0 ? (
            <WfmStat
              label="Aderência até agora"
              value={`${Math.round(adherence.pct)}%`}
              hint={`${formatDuration(adherence.adherent_sec)} de ${formatDuration(adherence.scheduled_sec)} previstos`}
            />
          ) : (
            <WfmStat label="Aderência até agora" value="—" />
          )}
        </div>
      </section>
      <WfmWeekView />
      {today.shift ? (
        <section className={BOX}>
          <h3 className="text-[14px] font-semibold text-fg">Pausas planejadas</h3>
          {today.breaks.length === 0 ? (
            <p className="text-[12.5px] text-fg-3">Esta escala não tem pausas planejadas.</p>
          ) : (
            <table className="w-full text-left text-[12.5px]">
              <thead className="text-fg-3">
                <tr>
                  <th className="pb-1 font-medium">Pausa</th>
                  <th className="pb-1 font-medium">Prevista para</th>
                  <th className="pb-1 font-medium">Duração</th>
                  <th className="pb-1 font-medium">Tolerância</th>
                  <th className="pb-1 font-medium">Situação</th>
                </tr>
              </thead>
              <tbody>
                {today.breaks.map((b) => (
                  <WfmBreakRow key={b.id} item={b} />
                ))}
              </tbody>
            </table>
          )}
        </section>
      ) : null}
      <section className={BOX} data-wfm-pauses>
        <div className="flex items-center gap-2">
          <h3 className="text-[14px] font-semibold text-fg">Minhas pausas de hoje</h3>
          {pauses && pauses.length > 0 ? (
            <span className="font-mono text-[13px] tabular-nums text-fg-2" title="Tempo total em pausa hoje">
              {formatDuration(total)}
            </span>
          ) : null}
        </div>
        {error ? (
          <p className="text-[12.5px] text-warn">{error}</p>
        ) : !pauses ? (
          <p className="text-[12.5px] text-fg-3">Carregando…</p>
        ) : pauses.length === 0 ? (
          <p className="text-[12.5px] text-fg-3">Nenhuma pausa registrada hoje.</p>
        ) : (
          <table className="w-full text-left text-[12.5px]">
            <thead className="text-fg-3">
              <tr>
                <th className="pb-1 font-medium">Motivo</th>
                <th className="pb-1 font-medium">Início</th>
                <th className="pb-1 font-medium">Fim</th>
                <th className="pb-1 font-medium">Duração</th>
              </tr>
            </thead>
            <tbody>
              {pauses.map((p) => (
                <tr key={p.id} className="border-t border-line">
                  <td className="py-1.5 pr-3">{p.reason_name || 'Sem motivo'}</td>
                  <td className="py-1.5 pr-3 font-mono tabular-nums">{clockOf(p.started_at)}</td>
                  <td className="py-1.5 pr-3 font-mono tabular-nums">
                    {p.ended_at ? clockOf(p.ended_at) : 'em andamento'}
                  </td>
                  <td className="py-1.5 font-mono tabular-nums">
                    {formatDuration(pauseDurationSec(p, skew))}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}

/** The current call and the consultation with their state, redrawn every second while a call is connected. */
import { useEffect, useState } from 'react';
import { Pause, PhoneCall } from 'lucide-react';
import { Avatar } from '../../core/ui/Avatar';
import { Chip, type ChipTone } from '../../core/ui/Chip';
import { CountBadge } from '../../core/ui/CountBadge';
import { EmptyState } from '../../core/ui/EmptyState';
import { formatCallDuration } from '../../core/format/duration';
import { usePhoneStore, type PhoneFields } from '../engine/phoneStore';

export interface ActiveCallRow {
  key: 'call' | 'consultation';
  name: string;
  second: string;
  state: string;
  tone: ChipTone;
}

type Fields = Pick<
  PhoneFields,
  'callState' | 'remoteName' | 'remoteNumber' | 'held' | 'consultation' | 'conferenceActive' | 'callStartTime'
>;

export function activeCallRows(p: Fields, now: number): ActiveCallRow[] {
  if (p.callState === 'idle') return [];
  let state: string;
  let tone: ChipTone;
  if (p.callState === 'ringing') [state, tone] = ['Recebendo', 'info'];
  else if (p.callState === 'connected') {
    if (p.conferenceActive) [state, tone] = ['Conferência', 'ok'];
    else if (p.held) [state, tone] = ['Em espera', 'warn'];
    else if (p.callStartTime)
      [state, tone] = [formatCallDuration(Math.floor((now - p.callStartTime.getTime()) / 1000)), 'ok'];
    else [state, tone] = ['Ativa', 'ok'];
  } else [state, tone] = ['Chamando…', 'info'];
  const rows: ActiveCallRow[] = [
    {
      key: 'call',
      name: p.remoteName || p.remoteNumber,
      second: p.remoteName ? p.remoteNumber : '',
      state,
      tone,
    },
  ];
  const c = p.consultation;
  if (c) {
    let cState: string;
    let cTone: ChipTone;
    if (p.conferenceActive) [cState, cTone] = ['Conferência', 'ok'];
    else if (c.state === 'connected' && p.held) [cState, cTone] = ['Consulta', 'ok'];
    else if (c.state === 'connected') [cState, cTone] = ['Em espera', 'warn'];
    else [cState, cTone] = ['Chamando…', 'info'];
    rows.push({
      key: 'consultation',
      name: c.remoteName || c.remoteNumber,
      second: c.remoteName ? c.remoteNumber : '',
      state: cState,
      tone: cTone,
    });
  }
  return rows;
}

export function ActiveCallsList() {
  const phone = usePhoneStore();
  const [now, setNow] = useState(() => Date.now());
  const connected = phone.callState === 'connected';
  useEffect(() => {
    if (!connected) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [connected]);
  const rows = activeCallRows(phone, connected ? Math.max(now, Date.now()) : now);

  return (
    <section aria-label="Chamadas ativas" className="flex flex-col gap-2" data-active-calls>
      <div className="flex items-center gap-2">
        <h3 className="text-[12px] font-semibold uppercase tracking-wide text-fg-3">Chamadas ativas</h3>
        <CountBadge count={rows.length} tone="neutral" />
      </div>
      {rows.length === 0 ? (
        <EmptyState
          compact
          icon={PhoneCall}
          title="Nenhuma chamada ativa"
          text="Chamadas em curso aparecem aqui"
        />
      ) : (
        <ul className="flex flex-col gap-1">
          {rows.map((row) => (
            <li key={row.key} className="flex items-center gap-2 rounded-lg bg-surface-2 px-2.5 py-2">
              <Avatar name={row.name} size={32} />
              <div className="min-w-0 flex-1">
                <div className="truncate text-[13px] font-medium text-fg" title={row.name}>
                  {row.name}
                </div>
                {row.second && (
                  <div className="truncate text-[11.5px] text-fg-3" title={row.second}>
                    {row.second}
                  </div>
                )}
              </div>
              <Chip tone={row.tone}>
                {row.tone === 'warn' && <Pause size={11} aria-hidden="true" />}
                <span className="font-mono">{row.state}</span>
              </Chip>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/**
 * Both parties of a supervised transfer, an addition or a three-way conference, with their states and the
 * buttons that complete, swap, merge, cancel or end.
 */
import type { ReactNode } from 'react';
import { ArrowLeftRight, Check, Pause, Phone, Users, X } from 'lucide-react';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { Chip, type ChipTone } from '../../core/ui/Chip';
import { Kbd } from '../../core/ui/Kbd';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { usePhoneStore } from '../engine/phoneStore';
import type { SipControls } from '../engine/sipControls';
import { callConditions, formatCallDuration } from './callPanelModel';
import { useShortcutsStore } from './shortcuts';
import { useCallTimer } from './useCallTimer';

export interface ParticipantBadge {
  tone: ChipTone;
  text: string;
  icon?: 'pause' | 'phone';
}

export interface ParticipantCardProps {
  role: string;
  name: string;
  number?: string;
  badge: ParticipantBadge;
  secs?: number;
  active: boolean;
  onClick?: () => void;
}

export function ParticipantCard({ role, name, number, badge, secs, active, onClick }: ParticipantCardProps) {
  const body = (
    <>
      <Avatar name={name} size={40} />
      <span className="min-w-0 flex-1 text-left">
        <span
          className={cn(
            'block text-[10.5px] font-semibold uppercase tracking-wide',
            active ? 'text-primary-600 dark:text-primary-300' : 'text-fg-3',
          )}
        >
          {role}
        </span>
        <span className="block truncate text-[14px] font-semibold text-fg">{name}</span>
        {number ? <span className="block truncate text-[12px] text-fg-3">{number}</span> : null}
      </span>
      <span className="flex shrink-0 flex-col items-end gap-1">
        <Chip tone={badge.tone}>
          {badge.icon === 'pause' ? <Pause size={11} aria-hidden="true" /> : null}
          {badge.icon === 'phone' ? <Phone size={11} aria-hidden="true" /> : null}
          {badge.text}
        </Chip>
        {secs !== undefined ? (
          <span className="font-mono text-[12px] tabular-nums text-fg-2">{formatCallDuration(secs)}</span>
        ) : null}
      </span>
    </>
  );
  const classes = cn(
    'flex min-w-0 flex-1 items-center gap-3 rounded-xl border px-3 py-2.5',
    active
      ? 'border-primary-500 bg-selected ring-2 ring-primary-200 dark:ring-primary-800'
      : 'border-line bg-surface',
  );
  if (onClick) {
    return (
      <button
        type="button"
        title="Clique para trocar"
        onClick={onClick}
        className={cn(classes, 'hover:bg-hover')}
        data-participant={role}
      >
        {body}
      </button>
    );
  }
  return (
    <div className={classes} data-participant={role}>
      {body}
    </div>
  );
}

/** A party's number line: shown only when the party also has a name. */
function numberLine(name: string, number: string): string | undefined {
  return name && name !== number ? number : undefined;
}

const HELD: ParticipantBadge = { tone: 'warn', text: 'Em espera', icon: 'pause' };

export function ParticipantsArea({ sip }: { sip: SipControls }) {
  const phone = usePhoneStore();
  const shortcutsOn = useShortcutsStore((s) => s.enabled);
  const completeKey = useShortcutsStore((s) => s.bindings.completeTransfer);
  const compact = useIsCompact();
  const c = callConditions(phone);
  const primarySecs = useCallTimer(phone.callStartTime, c.connected);
  const consultSecs = useCallTimer(phone.consultation?.startTime ?? null, c.consultConnected);
  const consultNumber = phone.consultation?.remoteNumber ?? '';
  const primaryNumber = numberLine(phone.remoteName, phone.remoteNumber);
  const consultLine = numberLine(phone.consultation?.remoteName ?? '', consultNumber);
  const swap = () => void sip.swapCalls();

  let left: ReactNode;
  let middle: ReactNode = null;
  let right: ReactNode;
  let buttons: ReactNode;
  let sideBySide = true;

  if (c.conference) {
    const inConf: ParticipantBadge = { tone: 'ok', text: 'Na conferência' };
    left = (
      <ParticipantCard
        role="Participante 1"
        name={c.primaryName}
        number={primaryNumber}
        badge={inConf}
        active={false}
      />
    );
    right = (
      <ParticipantCard
        role="Participante 2"
        name={c.consultName}
        number={consultLine}
        badge={inConf}
        active={false}
      />
    );
    buttons = (
      <Button
        variant="soft-warn"
        size="sm"
        icon={<Users size={14} aria-hidden="true" />}
        title="Encerra a conferência e desliga o segundo participante. Você fica em chamada com o primeiro."
        onClick={() => void sip.endConference()}
      >
        Encerrar conferência
      </Button>
    );
  } else if (c.adding) {
    left = (
      <ParticipantCard
        role="Principal"
        name={c.primaryName}
        number={primaryNumber}
        badge={HELD}
        secs={primarySecs}
        active={false}
      />
    );
    right = (
      <ParticipantCard
        role="Adicionando"
        name={c.consultName}
        number={consultLine}
        badge={
          c.consultConnected
            ? { tone: 'ok', text: 'Atendeu — mesclando…' }
            : { tone: 'info', text: 'Chamando…' }
        }
        active
      />
    );
    buttons = (
      <button
        type="button"
        onClick={() => void sip.cancelAttendedTransfer()}
        className="inline-flex h-8 items-center gap-1.5 rounded-md px-3 text-[12.5px] font-medium text-danger hover:bg-danger-soft"
      >
        <X size={14} aria-hidden="true" />
        Cancelar
      </button>
    );
  } else {
    sideBySide = false;
    const held = phone.held;
    left = (
      <ParticipantCard
        role="Principal"
        name={c.primaryName}
        number={primaryNumber}
        badge={held ? HELD : { tone: 'ok', text: 'Ativa' }}
        secs={primarySecs}
        active={!held}
        onClick={c.canSwap && held ? swap : undefined}
      />
    );
    middle = (
      <div className="flex shrink-0 flex-col items-center gap-1">
        <button
          type="button"
          title="Trocar de participante"
          aria-label="Trocar de participante"
          disabled={!c.canSwap}
          onClick={swap}
          className="flex h-11 w-11 items-center justify-center rounded-full border border-line bg-surface-2 text-fg hover:bg-hover disabled:cursor-not-allowed disabled:opacity-45"
        >
          <ArrowLeftRight size={18} aria-hidden="true" />
        </button>
        <span className="text-[11px] text-fg-3">Trocar</span>
      </div>
    );
    right = (
      <ParticipantCard
        role="Você está falando com"
        name={c.consultName}
        number={consultLine}
        badge={
          c.consultConnected
            ? held
              ? { tone: 'ok', text: 'Consulta', icon: 'phone' }
              : HELD
            : { tone: 'info', text: 'Chamando…' }
        }
        secs={c.consultConnected ? consultSecs : undefined}
        active={held}
        onClick={c.canSwap && !held ? swap : undefined}
      />
    );
    buttons = (
      <>
        <Button
          variant="primary"
          size="sm"
          icon={<Check size={14} aria-hidden="true" />}
          disabled={!c.consultConnected}
          onClick={() => void sip.completeAttendedTransfer()}
        >
          Concluir transferência
          {shortcutsOn && !compact ? <Kbd className="ml-1">{completeKey}</Kbd> : null}
        </Button>
        <Button
          variant="secondary"
          size="sm"
          icon={<Users size={14} aria-hidden="true" />}
          title="Mescla as duas chamadas em uma conferência de 3 (você + ambos)"
          disabled={!c.consultConnected}
          onClick={() => void sip.mergeIntoConference()}
        >
          Mesclar em conferência
        </Button>
        <button
          type="button"
          onClick={() => void sip.cancelAttendedTransfer()}
          className="inline-flex h-8 items-center gap-1.5 rounded-md px-3 text-[12.5px] font-medium text-danger hover:bg-danger-soft"
        >
          <X size={14} aria-hidden="true" />
          Cancelar transferência
          {!compact ? <Kbd className="ml-1">Esc</Kbd> : null}
        </button>
      </>
    );
  }

  return (
    <div className="border-b border-line bg-surface-2/60 px-4 py-3" data-testid="participants-area">
      {sideBySide ? (
        <div className={cn('flex gap-3', compact ? 'flex-col' : 'items-center')}>
          {left}
          {right}
          <div className="flex shrink-0 items-center justify-end gap-2">{buttons}</div>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <div className={cn('flex gap-3', compact ? 'flex-col' : 'items-center')}>
            {left}
            {middle}
            {right}
          </div>
          <div className="flex flex-wrap items-center justify-center gap-2">{buttons}</div>
        </div>
      )}
    </div>
  );
}

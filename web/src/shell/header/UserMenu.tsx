import { useState } from 'react';
import { ChevronDown, LogOut, Settings } from 'lucide-react';
import { useNavigate } from 'react-router';
import { selectCallsBlocked, useWfmTodayStore } from '../../agent/wfm/wfmTodayStore';
import { useSessionStore } from '../../session/sessionStore';
import { Avatar } from '../../core/ui/Avatar';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { Popover } from '../../core/ui/Popover';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { PRESENCE_LABELS } from '../../core/ui/presence';
import { useOwnPresence } from './hooks';
import { formatReturnTime, offHoursPolicyLines } from './offHours';

export interface UserMenuProps {
  onLogout: () => void;
  compact?: boolean;
}

/** Who is signed in, the presence the phone gives them, working hours, settings and sign-out. */
export function UserMenu({ onLogout, compact = false }: UserMenuProps) {
  const userName = useSessionStore((s) => s.userName);
  const extension = useSessionStore((s) => s.sipExtension);
  const canSettings = useSessionStore((s) => s.features.includes('settings'));
  const blocked = useWfmTodayStore(selectCallsBlocked);
  const calls = useWfmTodayStore((s) => s.today?.calls ?? null);
  const presence = useOwnPresence();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);

  const name = userName || extension || 'Usuário';
  const extensionPart = extension ? ` · Ramal ${extension}` : '';
  const offHoursLine = blocked ? `Fora da jornada · ${formatReturnTime(calls?.next_start_at)}` : null;
  const secondLine = offHoursLine ?? `${PRESENCE_LABELS[presence]}${extensionPart}`;
  const tooltip = compact
    ? `${name}${extensionPart}${offHoursLine ? ` · ${offHoursLine}` : ''}`
    : `${name}${extensionPart} · ${offHoursLine ?? 'presença automática pelo ramal'}`;
  const policyLines = offHoursLine ? offHoursPolicyLines(calls) : [];

  return (
    <div className="relative shrink-0">
      {compact ? (
        <button
          type="button"
          title={tooltip}
          aria-label={tooltip}
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={() => setOpen((v) => !v)}
          className="inline-flex h-9 w-9 items-center justify-center rounded-full focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400"
        >
          <Avatar name={name} size={30} me presence={presence} />
        </button>
      ) : (
        <button
          type="button"
          title={tooltip}
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={() => setOpen((v) => !v)}
          className={cn(
            'inline-flex h-[38px] max-w-[220px] items-center gap-2 rounded-full border border-line py-1 pl-1 pr-2.5 min-[1280px]:max-w-[260px]',
            'hover:bg-hover',
            FOCUS_RING,
          )}
        >
          <Avatar name={name} size={28} me presence={presence} />
          <span className="flex min-w-0 flex-col items-start text-left leading-tight">
            <span className="max-w-[130px] truncate text-[12.5px] font-medium text-fg min-[1280px]:max-w-[170px]">
              {name}
            </span>
            <span
              data-user-second-line
              className={cn(
                'max-w-[130px] truncate text-[11px] min-[1280px]:max-w-[170px]',
                offHoursLine ? 'text-warn' : 'text-fg-3',
              )}
            >
              {secondLine}
            </span>
          </span>
          <ChevronDown size={14} className="shrink-0 text-fg-3" aria-hidden="true" />
        </button>
      )}
      <Popover open={open} onClose={() => setOpen(false)} align="right" className="w-[220px]">
        <div role="menu" aria-label="Conta" className="flex flex-col p-1.5">
          {compact && (
            <>
              <div className="px-3 pb-1 pt-1.5">
                <div className="truncate text-[13px] font-semibold text-fg">{name}</div>
                <div className={cn('text-[11.5px]', offHoursLine ? 'text-warn' : 'text-fg-3')}>
                  {secondLine}
                </div>
              </div>
              <MenuDivider />
            </>
          )}
          {offHoursLine && (
            <>
              <div className="flex flex-col gap-1 px-3 py-1.5 text-[11.5px]">
                <div className="font-medium text-warn">{offHoursLine}</div>
                {policyLines.map((line) => (
                  <div key={line} className="text-fg-3">
                    {line}
                  </div>
                ))}
              </div>
              <MenuDivider />
            </>
          )}
          {canSettings && (
            <MenuItem
              icon={<Settings size={15} />}
              onClick={() => {
                setOpen(false);
                navigate('/settings');
              }}
            >
              Configurações
            </MenuItem>
          )}
          <MenuItem
            danger
            icon={<LogOut size={15} />}
            onClick={() => {
              setOpen(false);
              onLogout();
            }}
          >
            Sair da conta
          </MenuItem>
        </div>
      </Popover>
    </div>
  );
}

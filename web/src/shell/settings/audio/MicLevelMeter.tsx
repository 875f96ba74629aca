import { MicWarningCard } from '../../../phone/call-ui/MicWarningCard';
import { useMicWarning } from '../../../phone/call-ui/micGuard';
import { cn } from '../../../core/ui/cn';
import { useMicLevel } from './useMicLevel';

export function meterColor(level: number): 'green' | 'amber' | 'red' {
  if (level > 85) return 'red';
  if (level > 60) return 'amber';
  return 'green';
}

const FILL = { green: 'bg-ok', amber: 'bg-warn', red: 'bg-danger' } as const;

export function MicLevelMeter({ deviceId, active }: { deviceId: string; active: boolean }) {
  const level = useMicLevel(deviceId, active);
  const warning = useMicWarning();
  const color = meterColor(level);
  return (
    <div className="mt-2">
      <div className="flex items-center justify-between text-[11.5px] text-fg-3">
        <span>Nível do microfone</span>
        <span>Fale para testar</span>
      </div>
      <div className="mt-1 h-2 w-full overflow-hidden rounded-full bg-surface-3">
        <div
          data-meter={color}
          className={cn('h-full rounded-full transition-[width] duration-75', FILL[color])}
          style={{ width: `${level}%` }}
        />
      </div>
      {warning && <MicWarningCard block={warning} inCall={false} className="mt-2 w-full" />}
    </div>
  );
}

import type { ReactNode } from 'react';
import { ExternalLink, Globe, LoaderCircle, Server } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { AddressText } from './AddressText';
import { fillText, SSO_PROVIDER_PHRASES, SSO_TEXTS } from './ssoMessages';
import type { SsoPhase } from './useSsoSignIn';

export interface SsoPanelProps {
  phase: SsoPhase;
  isDark: boolean;
  onReopen(): void;
  onConfirm(): void;
  onCancel(): void;
}

const PRIMARY =
  'flex h-11 w-full items-center justify-center gap-2 rounded-lg bg-[#0066FF] text-[14px] font-semibold text-white transition-colors hover:bg-[#0055EE]';

/** The card that takes the sign-in form's place while a single sign-on runs. */
export function SsoPanel({ phase, isDark, onReopen, onConfirm, onCancel }: SsoPanelProps) {
  if (phase.kind === 'idle') return null;
  const heading = cn('mt-4 text-[18px] font-semibold', isDark ? 'text-white' : 'text-gray-900');
  const body = cn('mt-2 text-[13px]', isDark ? 'text-[#8DA2C4]' : 'text-gray-500');
  const badge = (icon: ReactNode) => (
    <div
      className={cn(
        'flex h-12 w-12 items-center justify-center rounded-full',
        isDark ? 'bg-[#0066FF]/20 text-[#3B9EFF]' : 'bg-[#0066FF]/10 text-[#0066FF]',
      )}
    >
      {icon}
    </div>
  );

  let content: ReactNode;
  if (phase.kind === 'waiting') {
    content = (
      <>
        {badge(<Globe size={24} />)}
        <h1 className={heading}>{SSO_TEXTS.waitingTitle}</h1>
        <p className={body}>
          {fillText(SSO_TEXTS.waitingText, { phrase: SSO_PROVIDER_PHRASES[phase.provider] })}
        </p>
        <button type="button" data-sso="reopen" className={cn(PRIMARY, 'mt-5')} onClick={onReopen}>
          <ExternalLink size={16} aria-hidden="true" />
          {SSO_TEXTS.openAgain}
        </button>
      </>
    );
  } else if (phase.kind === 'confirm') {
    content = (
      <>
        {badge(<Server size={24} />)}
        <h1 className={heading}>{SSO_TEXTS.confirmTitle}</h1>
        <p className={body}>
          <AddressText
            text={fillText(SSO_TEXTS.confirmText, { server: phase.server, previous: phase.previous })}
          />
        </p>
        <button type="button" data-sso="confirm-yes" className={cn(PRIMARY, 'mt-5')} onClick={onConfirm}>
          {SSO_TEXTS.confirmYes}
        </button>
      </>
    );
  } else {
    content = (
      <>
        <LoaderCircle size={32} className="animate-spin text-[#0066FF]" aria-hidden="true" />
        <p className={body} role="status">
          {phase.busy ? SSO_TEXTS.busy : SSO_TEXTS.working}
        </p>
      </>
    );
  }

  return (
    <div
      data-sso={phase.kind}
      className={cn(
        'flex w-full max-w-sm flex-col items-center rounded-2xl p-6 text-center',
        isDark
          ? 'border border-[#1e3a5f]/50 bg-[#0e2240]/60 backdrop-blur'
          : 'border border-gray-200 bg-white shadow-sm',
      )}
    >
      {content}
      <button
        type="button"
        data-sso="cancel"
        className={cn(
          'mt-3 text-[13px]',
          isDark ? 'text-[#8DA2C4] hover:text-white' : 'text-gray-500 hover:text-gray-800',
        )}
        onClick={onCancel}
      >
        {SSO_TEXTS.cancel}
      </button>
    </div>
  );
}

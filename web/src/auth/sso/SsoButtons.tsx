import { cn } from '../../core/ui/cn';
import { AddressText } from './AddressText';
import { fillText, SSO_PROVIDER_NAMES, SSO_TEXTS } from './ssoMessages';
import type { SsoProviderName } from './ssoSettings';

function MicrosoftLogo() {
  return (
    <svg width="18" height="18" viewBox="0 0 21 21" aria-hidden="true">
      <rect x="1" y="1" width="9" height="9" fill="#F25022" />
      <rect x="11" y="1" width="9" height="9" fill="#7FBA00" />
      <rect x="1" y="11" width="9" height="9" fill="#00A4EF" />
      <rect x="11" y="11" width="9" height="9" fill="#FFB900" />
    </svg>
  );
}

function GoogleLogo() {
  return (
    <svg width="18" height="18" viewBox="0 0 48 48" aria-hidden="true">
      <path
        fill="#EA4335"
        d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z"
      />
      <path
        fill="#4285F4"
        d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z"
      />
      <path
        fill="#FBBC05"
        d="M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z"
      />
      <path
        fill="#34A853"
        d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z"
      />
    </svg>
  );
}

export interface SsoButtonsProps {
  providers: readonly SsoProviderName[];
  isDark: boolean;
  disabled: boolean;
  movedTo: string | null;
  onStart(provider: SsoProviderName): void;
}

/** One button per single sign-on provider, below the password form. */
export function SsoButtons({ providers, isDark, disabled, movedTo, onStart }: SsoButtonsProps) {
  if (providers.length === 0) return null;
  const line = cn('h-px flex-1', isDark ? 'bg-[#1e3a5f]' : 'bg-gray-200');
  return (
    <div data-sso="buttons" className="flex flex-col gap-2">
      <div className="flex items-center gap-3">
        <div className={line} />
        <span className={cn('text-[12px]', isDark ? 'text-[#5a7da3]' : 'text-gray-400')}>{SSO_TEXTS.or}</span>
        <div className={line} />
      </div>
      {providers.map((provider) => (
        <button
          key={provider}
          type="button"
          data-sso={provider}
          disabled={disabled}
          onClick={() => onStart(provider)}
          className={cn(
            'flex h-11 w-full items-center justify-center gap-2 rounded-lg border text-[14px] font-medium transition-colors disabled:cursor-not-allowed disabled:opacity-60',
            isDark
              ? 'border-[#1e3a5f] bg-[#0a1a33] text-white hover:bg-[#10254a]'
              : 'border-gray-300 bg-white text-gray-800 hover:bg-gray-50',
          )}
        >
          {provider === 'microsoft' ? <MicrosoftLogo /> : <GoogleLogo />}
          {fillText(SSO_TEXTS.signIn, { provider: SSO_PROVIDER_NAMES[provider] })}
        </button>
      ))}
      {movedTo && (
        <p
          data-sso="moved"
          className={cn('text-center text-[12px]', isDark ? 'text-[#8DA2C4]' : 'text-gray-500')}
        >
          <AddressText text={fillText(SSO_TEXTS.movedHint, { host: movedTo })} />
        </p>
      )}
    </div>
  );
}

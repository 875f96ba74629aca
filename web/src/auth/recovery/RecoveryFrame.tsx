import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { ArrowLeft, LoaderCircle, Phone } from 'lucide-react';
import { APP_VERSION } from '../../core/config';
import { cn } from '../../core/ui/cn';

/** The frame of the two signed-out recovery pages. */
export function RecoveryFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-screen flex-col items-center overflow-y-auto bg-gradient-to-b from-[#EEF4FF] to-white px-6 pb-4 pt-12">
      <div className="flex items-center gap-3">
        <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-[#0055EE]">
          <Phone size={24} className="text-white" />
        </div>
        <div>
          <div className="text-[1.25rem] font-bold text-gray-900">Quilmo Desktop</div>
          <div className="text-[0.75rem] text-gray-500">Unified Communications</div>
        </div>
      </div>
      <div className="mt-8 w-full max-w-sm">{children}</div>
      <div className="flex-1" />
      <div className="pt-6 text-[10px] text-gray-400">v{APP_VERSION}</div>
    </div>
  );
}

const RECOVERY_BUTTON =
  'flex h-10 w-full items-center justify-center gap-2 rounded-lg bg-[#0055EE] text-[14px] font-medium text-white transition-colors hover:bg-[#0046C4] disabled:cursor-not-allowed disabled:opacity-60';

export const RECOVERY_INPUT =
  'h-10 w-full rounded-lg border border-gray-300 px-3 text-[14px] text-gray-900 outline-none focus:ring-2 focus:ring-[#0066FF] disabled:opacity-60';

export function RecoveryLink({ to, children }: { to: string; children: ReactNode }) {
  return (
    <Link
      to={to}
      className="mt-4 flex items-center justify-center gap-1 text-[13px] text-[#0055EE] hover:text-[#0046C4]"
    >
      <ArrowLeft size={14} />
      {children}
    </Link>
  );
}

/** The form's submit button, with a spinner and `busyText` while the request runs. */
export function RecoverySubmit({
  busy,
  busyText,
  children,
}: {
  busy: boolean;
  busyText: string;
  children: ReactNode;
}) {
  return (
    <button type="submit" className={RECOVERY_BUTTON} disabled={busy}>
      {busy ? (
        <>
          <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
          {busyText}
        </>
      ) : (
        children
      )}
    </button>
  );
}

export function RecoveryError({ children }: { children: ReactNode }) {
  return (
    <div
      role="alert"
      className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-[13px] text-red-700"
    >
      {children}
    </div>
  );
}

export function RecoveryHeading({
  icon,
  title,
  text,
  className,
}: {
  icon: ReactNode;
  title: string;
  text: ReactNode;
  className?: string;
}) {
  return (
    <div className={cn('flex flex-col items-center text-center', className)}>
      {icon}
      <h1 className="mt-3 text-[18px] font-semibold text-gray-900">{title}</h1>
      <p className="mt-1 text-[13px] text-gray-500">{text}</p>
    </div>
  );
}

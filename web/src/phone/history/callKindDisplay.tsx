/** How each kind of call looks on screen: its icon in its colour, and the colour of its label. */
import type { ReactNode } from 'react';
import { PhoneForwarded, PhoneIncoming, PhoneMissed, PhoneOff, PhoneOutgoing } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import type { CallKind } from './historyModel';

const ICONS: Record<CallKind, { Icon: typeof PhoneMissed; colour: string }> = {
  missed: { Icon: PhoneMissed, colour: 'text-danger' },
  rejected: { Icon: PhoneOff, colour: 'text-fg-3' },
  elsewhere: { Icon: PhoneForwarded, colour: 'text-fg-3' },
  inbound: { Icon: PhoneIncoming, colour: 'text-ok' },
  outbound: { Icon: PhoneOutgoing, colour: 'text-primary-500 dark:text-primary-300' },
  no_answer: { Icon: PhoneOutgoing, colour: 'text-fg-3' },
  busy: { Icon: PhoneOutgoing, colour: 'text-fg-3' },
  failed: { Icon: PhoneOutgoing, colour: 'text-fg-3' },
};

const TONES: Record<CallKind, string> = {
  missed: 'text-danger',
  rejected: 'text-fg-3',
  elsewhere: 'text-fg-3',
  inbound: 'text-fg-2',
  outbound: 'text-fg-2',
  no_answer: 'text-fg-3',
  busy: 'text-fg-3',
  failed: 'text-fg-3',
};

export function callKindIcon(kind: CallKind, sizeClasses = 'h-4 w-4'): ReactNode {
  const { Icon, colour } = ICONS[kind];
  return <Icon className={cn('shrink-0', sizeClasses, colour)} aria-hidden="true" data-call-kind={kind} />;
}

export function callKindTone(kind: CallKind): string {
  return TONES[kind];
}

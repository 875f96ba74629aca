/** What the Teams companion sees of the phone, and what its requests may ask of it. */
import { APP_VERSION } from '../../core/config';
import type { PhoneFields } from '../engine/phoneStore';
import type { SipControls } from '../engine/sipControls';

export const CONTROL_STATE_DEBOUNCE_MS = 150;
export const CONTROL_STATE_HEARTBEAT_MS = 30_000;

export interface ControlConsultation {
  state: 'calling' | 'connecting' | 'connected';
  remote_number: string;
  remote_name: string;
  start_time: string | null;
}

export interface ControlState {
  v: 1;
  seq: number;
  sent_at: string;
  desktop_version: string;
  registered: boolean;
  connection_status: string;
  call_state: string;
  remote_number: string;
  remote_name: string;
  queue_label: string;
  call_start_time: string | null;
  direction: string | null;
  held: boolean;
  muted: boolean;
  transfer_mode: 'consulting' | 'none';
  consultation: ControlConsultation | null;
  conference_active: boolean;
  consult_intent: string | null;
}

export type ControlPhone = Pick<
  PhoneFields,
  | 'registered'
  | 'connectionStatus'
  | 'callState'
  | 'remoteNumber'
  | 'remoteName'
  | 'queueLabel'
  | 'callStartTime'
  | 'direction'
  | 'held'
  | 'muted'
  | 'transferMode'
  | 'consultation'
  | 'conferenceActive'
  | 'consultIntent'
>;

export function isoOrNull(value: Date | null | undefined): string | null {
  return value instanceof Date && !Number.isNaN(value.getTime()) ? value.toISOString() : null;
}

export function buildControlState(phone: ControlPhone, seq: number, now: Date): ControlState {
  const c = phone.consultation;
  return {
    v: 1,
    seq,
    sent_at: now.toISOString(),
    desktop_version: APP_VERSION,
    registered: phone.registered,
    connection_status: phone.connectionStatus,
    call_state: phone.callState,
    remote_number: phone.remoteNumber,
    remote_name: phone.remoteName,
    queue_label: phone.queueLabel,
    call_start_time: isoOrNull(phone.callStartTime),
    direction: phone.direction,
    held: phone.held,
    muted: phone.muted,
    transfer_mode: phone.transferMode === 'consulting' ? 'consulting' : 'none',
    consultation: c
      ? {
          state: c.state,
          remote_number: c.remoteNumber,
          remote_name: c.remoteName,
          start_time: isoOrNull(c.startTime),
        }
      : null,
    conference_active: phone.conferenceActive,
    consult_intent: phone.consultIntent,
  };
}

/** Equal but for the counter and the clock: a message the companion would learn nothing from. */
export function sameControlState(a: ControlState, b: ControlState): boolean {
  const strip = ({ seq: _seq, sent_at: _at, ...rest }: ControlState) => JSON.stringify(rest);
  return strip(a) === strip(b);
}

export const NOT_REGISTERED = 'O ramal do Quilmo Desktop não está registrado';
const FALLBACK_ERROR = 'Falha ao executar o comando';

export function controlErrorText(error: unknown): string {
  let message: string;
  if (error instanceof Error) message = error.message;
  else if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string')
    message = (error as { message: string }).message;
  else message = error == null ? '' : String(error);
  if (/not connected/i.test(message)) return NOT_REGISTERED;
  return message === '' ? FALLBACK_ERROR : message;
}

export interface ControlRequest {
  request_id?: unknown;
  action?: unknown;
  destination?: unknown;
  digit?: unknown;
  consult_intent?: unknown;
}

const present = (v: unknown): string =>
  typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '';

export interface ControlActionContext {
  sip: SipControls;
  /** The phone state read once, when the request starts. */
  phone: Pick<PhoneFields, 'registered' | 'callState'>;
  setConsultIntent(intent: 'transfer' | 'conference'): void;
  publishNow(): void;
  focus(): void;
}

class ControlError extends Error {}

function need(value: unknown, error: string): string {
  const text = present(value);
  if (text === '') throw new ControlError(error);
  return text;
}

/** Runs one request's action; a refused check or a failing operation rejects with the reason. */
export async function runControlAction(request: ControlRequest, ctx: ControlActionContext): Promise<void> {
  const { sip, phone } = ctx;
  const action = present(request.action);
  switch (action) {
    case 'call': {
      const destination = need(request.destination, 'Destino não informado');
      if (!phone.registered) throw new ControlError(NOT_REGISTERED);
      if (phone.callState !== 'idle') throw new ControlError('Já existe uma chamada em andamento');
      return sip.call(destination);
    }
    case 'answer':
      if (phone.callState !== 'ringing') throw new ControlError('Não há chamada tocando');
      return sip.answer();
    case 'hangup':
      return sip.hangup();
    case 'hold':
      return sip.hold();
    case 'unhold':
      return sip.unhold();
    case 'mute':
      return sip.mute();
    case 'unmute':
      return sip.unmute();
    case 'dtmf':
      return sip.sendDTMF(need(request.digit, 'Dígito não informado'));
    case 'transfer':
      return sip.transfer(need(request.destination, 'Destino não informado'));
    case 'attended_start': {
      const destination = need(request.destination, 'Destino não informado');
      ctx.setConsultIntent(request.consult_intent === 'conference' ? 'conference' : 'transfer');
      return sip.startAttendedTransfer(destination);
    }
    case 'attended_cancel':
      return sip.cancelAttendedTransfer();
    case 'attended_complete':
      return sip.completeAttendedTransfer();
    case 'swap':
      return sip.swapCalls();
    case 'conference_merge':
      return sip.mergeIntoConference();
    case 'conference_end':
      return sip.endConference();
    case 'sync':
      return ctx.publishNow();
    case 'focus':
      return ctx.focus();
    default:
      throw new ControlError(`Ação desconhecida: ${action}`);
  }
}

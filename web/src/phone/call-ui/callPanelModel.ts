/**
 * What the active call panel shows and allows, worked out from the phone state alone, so that each rule can
 * be read (and tested) apart from the drawing.
 */
import type { PhoneFields } from '../engine/phoneStore';
import { isTypingTarget, matchesShortcut, type ShortcutAction } from './shortcuts';

export type PanelPhone = Pick<
  PhoneFields,
  | 'callState'
  | 'remoteName'
  | 'remoteNumber'
  | 'queueLabel'
  | 'autoAnswered'
  | 'direction'
  | 'held'
  | 'muted'
  | 'consultation'
  | 'conferenceActive'
  | 'consultIntent'
  | 'transferMode'
>;

export interface CallConditions {
  ringing: boolean;
  autoAnswering: boolean;
  dialling: boolean;
  connected: boolean;
  consulting: boolean;
  consultConnected: boolean;
  adding: boolean;
  picking: boolean;
  conference: boolean;
  primaryName: string;
  consultName: string;
  queueSuffix: string;
  canHold: boolean;
  canTransfer: boolean;
  canUseKeypad: boolean;
  canSwap: boolean;
}

export function callConditions(p: PanelPhone): CallConditions {
  const ringing = p.callState === 'ringing';
  const connected = p.callState === 'connected';
  const consulting = !!p.consultation && !p.conferenceActive;
  const consultConnected = p.consultation?.state === 'connected';
  const adding = consulting && p.consultIntent === 'conference';
  return {
    ringing,
    autoAnswering: ringing && p.autoAnswered,
    dialling: p.callState === 'calling' || p.callState === 'connecting',
    connected,
    consulting,
    consultConnected,
    adding,
    picking: p.transferMode === 'picking',
    conference: p.conferenceActive,
    primaryName: p.remoteName || p.remoteNumber,
    consultName: p.consultation ? p.consultation.remoteName || p.consultation.remoteNumber : '',
    queueSuffix: p.queueLabel ? ` · Fila: ${p.queueLabel}` : '',
    canHold: connected && !p.conferenceActive,
    canTransfer: connected && !consulting && !p.conferenceActive && !p.held,
    canUseKeypad: connected && !p.conferenceActive,
    canSwap: consulting && !adding && consultConnected,
  };
}

/** Whole seconds as HH:MM:SS, fractions cut off; nothing sensible reads 00:00:00; hours are not capped. */
export function formatCallDuration(seconds: number | null | undefined): string {
  const total =
    typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(total / 3600))}:${two(Math.floor((total % 3600) / 60))}:${two(total % 60)}`;
}

export type StatusIcon = 'incoming' | 'outgoing' | 'conference' | 'adding' | 'forwarded' | 'held' | 'call';
export type StatusTone = 'primary' | 'ok' | 'warn';

/**
 * A piece of the title line: plain text, a party's name (in the line's weight), the name in bold, a lighter
 * note, or a running-time badge. Names are pieces of their own so the words around them give way first; a name
 * after words carries the space before it, which words cut short would otherwise take with them.
 */
export type TitlePart =
  | { kind: 'text'; text: string }
  | { kind: 'name'; text: string }
  | { kind: 'bold'; text: string }
  | { kind: 'light'; text: string }
  | { kind: 'elapsed'; secs: number; tone: 'ok' | 'warn' };

export interface StatusView {
  icon: StatusIcon;
  tone: StatusTone;
  ringAnimation: boolean;
  title: TitlePart[];
  detail: string;
}

const text = (t: string): TitlePart => ({ kind: 'text', text: t });
const name = (t: string): TitlePart => ({ kind: 'name', text: t });

/** The status area's row: the first case that applies. */
export function callStatusView(p: PanelPhone, primarySecs: number, consultSecs: number): StatusView {
  const c = callConditions(p);
  const numberThen = p.remoteName ? `${p.remoteNumber} · ` : '';
  if (c.autoAnswering) {
    return {
      icon: 'incoming',
      tone: 'primary',
      ringAnimation: false,
      title: [text('Chamada recebida de'), { kind: 'bold', text: ` ${c.primaryName}` }],
      detail: `${numberThen}Atendendo automaticamente…${c.queueSuffix}`,
    };
  }
  if (c.ringing) {
    return {
      icon: 'incoming',
      tone: 'primary',
      ringAnimation: true,
      title: [text('Chamada recebida de'), { kind: 'bold', text: ` ${c.primaryName}` }],
      detail: `${p.remoteName ? p.remoteNumber : 'Número não cadastrado'}${c.queueSuffix}`,
    };
  }
  if (c.dialling) {
    return {
      icon: 'outgoing',
      tone: 'primary',
      ringAnimation: false,
      title: [text('Chamando'), name(` ${c.primaryName}`), text('…')],
      detail: p.remoteName ? p.remoteNumber : 'Aguardando resposta',
    };
  }
  if (c.conference) {
    return {
      icon: 'conference',
      tone: 'ok',
      ringAnimation: false,
      title: [text('Em conferência '), { kind: 'light', text: '(3 participantes)' }],
      detail: `${c.primaryName} · ${c.consultName}`,
    };
  }
  if (c.consulting) {
    let title: TitlePart[];
    if (c.adding) {
      title = [
        ...(c.consultConnected
          ? [text('Atendeu — mesclando…')]
          : [text('Chamando'), name(` ${c.consultName}`), text(' para adicionar…')]),
      ];
    } else if (p.held) {
      title = [text('Em consulta com'), name(` ${c.consultName}`)];
      if (c.consultConnected) title.push({ kind: 'elapsed', secs: consultSecs, tone: 'ok' });
    } else {
      title = [
        text('Em chamada com'),
        name(` ${c.primaryName}`),
        { kind: 'elapsed', secs: primarySecs, tone: 'ok' },
      ];
    }
    const detail = p.held
      ? `${c.primaryName} em espera · ${formatCallDuration(primarySecs)}`
      : `${c.consultName} em espera${c.consultConnected ? ` · ${formatCallDuration(consultSecs)}` : ''}`;
    return { icon: c.adding ? 'adding' : 'forwarded', tone: 'warn', ringAnimation: false, title, detail };
  }
  const how =
    p.direction === 'inbound'
      ? p.autoAnswered
        ? 'Atendida automaticamente'
        : 'Chamada recebida'
      : 'Chamada realizada';
  return {
    icon: p.held ? 'held' : 'call',
    tone: p.held ? 'warn' : 'ok',
    ringAnimation: false,
    title: p.held
      ? [name(c.primaryName), text(' em espera '), { kind: 'elapsed', secs: primarySecs, tone: 'warn' }]
      : [
          text('Em chamada com'),
          name(` ${c.primaryName}`),
          { kind: 'elapsed', secs: primarySecs, tone: 'ok' },
        ],
    detail: `${numberThen}${how}${c.queueSuffix}`,
  };
}

export type ControlId = 'mute' | 'hold' | 'transfer' | 'add' | 'keypad' | 'transcript';
export type ControlState = 'off' | 'on' | 'muted' | 'hold';

export interface ControlView {
  id: ControlId;
  action: ShortcutAction;
  label: string;
  state: ControlState;
  enabled: boolean;
  title: string;
}

export interface PanelExtras {
  keypadOpen: boolean;
  hasTranscript: boolean;
  isAgent: boolean;
  /** Agents: the agent page is shown on its "atendimento" tab; others: the transcript drawer is open. */
  transcriptShown: boolean;
}

/** The in-call controls in their order; none while the call rings. */
export function callControls(p: PanelPhone, x: PanelExtras): ControlView[] {
  const c = callConditions(p);
  if (c.ringing) return [];
  const list: ControlView[] = [
    {
      id: 'mute',
      action: 'mute',
      label: p.muted ? 'Ativar' : 'Mudo',
      state: p.muted ? 'muted' : 'off',
      enabled: c.connected,
      title: p.muted ? 'Ativar microfone' : 'Silenciar microfone',
    },
    {
      id: 'hold',
      action: 'hold',
      label: p.held ? 'Retomar' : 'Espera',
      state: p.held ? 'hold' : 'off',
      enabled: c.canHold,
      title: p.held ? 'Retomar chamada' : 'Colocar em espera',
    },
    {
      id: 'transfer',
      action: 'transfer',
      label: 'Transferir',
      state: 'off',
      enabled: c.canTransfer,
      title: c.consulting ? 'Conclua ou cancele a transferência atual' : 'Transferir chamada',
    },
    {
      id: 'add',
      action: 'addParticipant',
      label: 'Adicionar',
      state: 'off',
      enabled: c.canTransfer,
      title: c.consulting
        ? 'Conclua ou cancele a transferência para adicionar participante'
        : 'Adicionar participante',
    },
    {
      id: 'keypad',
      action: 'dtmf',
      label: 'Teclado',
      state: x.keypadOpen ? 'on' : 'off',
      enabled: c.canUseKeypad,
      title: 'Teclado DTMF',
    },
  ];
  if (x.hasTranscript) {
    list.push({
      id: 'transcript',
      action: 'transcript',
      label: x.isAgent ? 'Atendimento' : 'Legenda',
      state: x.transcriptShown ? 'on' : 'off',
      enabled: true,
      title: x.isAgent
        ? 'Abrir o atendimento (transcrição ao vivo e resumo)'
        : x.transcriptShown
          ? 'Ocultar a transcrição ao vivo'
          : 'Mostrar a transcrição ao vivo (Tandu em Tempo Real)',
    });
  }
  return list;
}

export type ActionId = 'hangup' | 'reject' | 'answer';

export interface ActionView {
  id: ActionId;
  tone: 'danger' | 'success';
  action: ShortcutAction;
  label: string;
  title?: string;
}

export function callActions(p: PanelPhone): ActionView[] {
  const c = callConditions(p);
  if (c.autoAnswering) return [{ id: 'hangup', tone: 'danger', action: 'hangup', label: 'Desligar' }];
  if (c.ringing) {
    return [
      { id: 'reject', tone: 'danger', action: 'reject', label: 'Recusar' },
      { id: 'answer', tone: 'success', action: 'answer', label: 'Atender' },
    ];
  }
  if (c.conference) {
    return [
      {
        id: 'hangup',
        tone: 'danger',
        action: 'hangup',
        label: 'Desligar todos',
        title: 'Encerra a chamada com todos os participantes',
      },
    ];
  }
  if (c.consulting) {
    return [
      {
        id: 'hangup',
        tone: 'danger',
        action: 'hangup',
        label: 'Cancelar consulta',
        title: 'Encerra só a consulta e retoma a chamada em espera',
      },
    ];
  }
  return [
    {
      id: 'hangup',
      tone: 'danger',
      action: 'hangup',
      label: c.dialling ? 'Cancelar' : 'Desligar',
      title: 'Desligar',
    },
  ];
}

/** What one key press asks of the panel; null leaves the key alone. */
export type PanelCommand =
  | 'answer'
  | 'hangup'
  | 'hangupAction'
  | 'completeTransfer'
  | 'closePicker'
  | 'closeKeypad'
  | 'cancelConsultation'
  | 'toggleMute'
  | 'toggleHold'
  | 'toggleKeypad'
  | 'pickConference'
  | 'pickTransfer'
  | 'swap'
  | 'transcript';

export interface KeyContext {
  enabled: boolean;
  bindings: Record<ShortcutAction, string>;
  keypadOpen: boolean;
  hasTranscript: boolean;
}

type KeyEventLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'target'>;

/** The panel's key handling, step by step; the first step that applies decides. */
export function panelKeyCommand(event: KeyEventLike, p: PanelPhone, k: KeyContext): PanelCommand | null {
  if (isTypingTarget(event)) return null;
  const pressed = (action: ShortcutAction) => k.enabled && matchesShortcut(event, k.bindings[action]);
  const c = callConditions(p);
  if (c.autoAnswering) return pressed('hangup') || pressed('reject') ? 'hangup' : null;
  if (c.ringing) {
    if (pressed('answer')) return 'answer';
    return pressed('reject') ? 'hangup' : null;
  }
  if (pressed('hangup')) return 'hangupAction';
  if (pressed('completeTransfer')) return c.canSwap ? 'completeTransfer' : null;
  if (event.key === 'Escape' && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
    if (c.picking) return 'closePicker';
    if (k.keypadOpen) return 'closeKeypad';
    if (c.consulting) return 'cancelConsultation';
  }
  const table: Array<[ShortcutAction, boolean, PanelCommand]> = [
    ['mute', c.connected, 'toggleMute'],
    ['hold', c.canHold, 'toggleHold'],
    ['dtmf', c.canUseKeypad, 'toggleKeypad'],
    ['addParticipant', c.canTransfer, 'pickConference'],
    ['transfer', c.canTransfer, 'pickTransfer'],
    ['swap', c.canSwap, 'swap'],
    ['transcript', k.hasTranscript, 'transcript'],
  ];
  for (const [action, allowed, command] of table) if (allowed && pressed(action)) return command;
  return null;
}

/** The keypad's keys, three per row. */
export const DTMF_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'] as const;
export const DTMF_SENT_MAX = 24;

export function appendSentDigit(sent: string, digit: string): string {
  const next = sent + digit;
  return next.length > DTMF_SENT_MAX ? next.slice(-DTMF_SENT_MAX) : next;
}

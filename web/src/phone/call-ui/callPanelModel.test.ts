import { describe, expect, it } from 'vitest';
import { IDLE_CALL } from '../engine/phoneStore';
import {
  appendSentDigit,
  callActions,
  callControls,
  callStatusView,
  formatCallDuration,
  panelKeyCommand,
  type PanelPhone,
} from './callPanelModel';
import { DEFAULT_SHORTCUTS } from './shortcuts';

const base: PanelPhone = { ...IDLE_CALL };
const phone = (patch: Partial<PanelPhone>): PanelPhone => ({ ...base, ...patch });
const ringing = phone({
  callState: 'ringing',
  direction: 'inbound',
  remoteNumber: '1003',
  remoteName: 'Beatriz',
});
const connected = phone({
  callState: 'connected',
  direction: 'inbound',
  remoteNumber: '1003',
  remoteName: 'Beatriz',
});
const consultation = (state: 'calling' | 'connected') => ({
  state,
  remoteNumber: '1004',
  remoteName: 'Rafael',
  startTime: null,
});

describe('formatCallDuration', () => {
  it.each([
    [0, '00:00:00'],
    [59.99, '00:00:59'],
    [3599, '00:59:59'],
    [3600, '01:00:00'],
    [360000, '100:00:00'],
    [-5, '00:00:00'],
    [Number.NaN, '00:00:00'],
    [Number.POSITIVE_INFINITY, '00:00:00'],
    [undefined, '00:00:00'],
  ])('%s → %s', (secs, text) => {
    expect(formatCallDuration(secs)).toBe(text);
  });
});

describe('status rows', () => {
  const titleText = (p: PanelPhone, a = 61, b = 7) =>
    callStatusView(p, a, b)
      .title.map((t) => (t.kind === 'elapsed' ? `[${formatCallDuration(t.secs)}|${t.tone}]` : t.text))
      .join('');
  it.each<[string, PanelPhone, string, string, string]>([
    [
      'auto-answering',
      { ...ringing, autoAnswered: true, queueLabel: 'Suporte' },
      'incoming',
      'Chamada recebida de Beatriz',
      '1003 · Atendendo automaticamente… · Fila: Suporte',
    ],
    ['ringing with a name', ringing, 'incoming', 'Chamada recebida de Beatriz', '1003'],
    [
      'ringing without a name',
      { ...ringing, remoteName: '' },
      'incoming',
      'Chamada recebida de 1003',
      'Número não cadastrado',
    ],
    [
      'dialling',
      phone({ callState: 'calling', remoteNumber: '1003' }),
      'outgoing',
      'Chamando 1003…',
      'Aguardando resposta',
    ],
    [
      'conference',
      { ...connected, consultation: consultation('connected'), conferenceActive: true },
      'conference',
      'Em conferência (3 participantes)',
      'Beatriz · Rafael',
    ],
    [
      'adding, calling',
      { ...connected, held: true, consultation: consultation('calling'), consultIntent: 'conference' },
      'adding',
      'Chamando Rafael para adicionar…',
      'Beatriz em espera · 00:01:01',
    ],
    [
      'adding, answered',
      { ...connected, held: true, consultation: consultation('connected'), consultIntent: 'conference' },
      'adding',
      'Atendeu — mesclando…',
      'Beatriz em espera · 00:01:01',
    ],
    [
      'consulting, primary held',
      { ...connected, held: true, consultation: consultation('connected'), consultIntent: 'transfer' },
      'forwarded',
      'Em consulta com Rafael[00:00:07|ok]',
      'Beatriz em espera · 00:01:01',
    ],
    [
      'consulting, swapped back',
      { ...connected, consultation: consultation('connected'), consultIntent: 'transfer' },
      'forwarded',
      'Em chamada com Beatriz[00:01:01|ok]',
      'Rafael em espera · 00:00:07',
    ],
    [
      'consulting, not answered',
      { ...connected, held: true, consultation: consultation('calling') },
      'forwarded',
      'Em consulta com Rafael',
      'Beatriz em espera · 00:01:01',
    ],
    [
      'connected inbound',
      connected,
      'call',
      'Em chamada com Beatriz[00:01:01|ok]',
      '1003 · Chamada recebida',
    ],
    [
      'connected automatically',
      { ...connected, autoAnswered: true, queueLabel: 'Vendas' },
      'call',
      'Em chamada com Beatriz[00:01:01|ok]',
      '1003 · Atendida automaticamente · Fila: Vendas',
    ],
    [
      'connected outbound',
      phone({ callState: 'connected', direction: 'outbound', remoteNumber: '1003' }),
      'call',
      'Em chamada com 1003[00:01:01|ok]',
      'Chamada realizada',
    ],
    [
      'held',
      { ...connected, held: true },
      'held',
      'Beatriz em espera [00:01:01|warn]',
      '1003 · Chamada recebida',
    ],
  ])('%s', (_name, p, icon, title, detail) => {
    const view = callStatusView(p, 61, 7);
    expect([view.icon, titleText(p), view.detail]).toEqual([icon, title, detail]);
  });

  it('only a ringing call that is not answered by itself rings visibly', () => {
    expect(callStatusView(ringing, 0, 0).ringAnimation).toBe(true);
    expect(callStatusView({ ...ringing, autoAnswered: true }, 0, 0).ringAnimation).toBe(false);
  });
});

describe('controls and actions by phone state', () => {
  const enabled = (p: PanelPhone, hasTranscript = false) =>
    Object.fromEntries(
      callControls(p, { keypadOpen: false, hasTranscript, isAgent: false, transcriptShown: false }).map(
        (c) => [c.id, c.enabled],
      ),
    );
  it.each<[string, PanelPhone, Record<string, boolean>]>([
    [
      'dialling',
      phone({ callState: 'calling' }),
      { mute: false, hold: false, transfer: false, add: false, keypad: false },
    ],
    ['connected', connected, { mute: true, hold: true, transfer: true, add: true, keypad: true }],
    [
      'held',
      { ...connected, held: true },
      { mute: true, hold: true, transfer: false, add: false, keypad: true },
    ],
    [
      'consulting',
      { ...connected, held: true, consultation: consultation('connected') },
      { mute: true, hold: true, transfer: false, add: false, keypad: true },
    ],
    [
      'conference',
      { ...connected, consultation: consultation('connected'), conferenceActive: true },
      { mute: true, hold: false, transfer: false, add: false, keypad: false },
    ],
  ])('%s', (_name, p, expected) => {
    expect(enabled(p)).toEqual(expected);
  });

  it('no controls while ringing; the transcript control only with a transcript', () => {
    expect(
      callControls(ringing, {
        keypadOpen: false,
        hasTranscript: true,
        isAgent: false,
        transcriptShown: false,
      }),
    ).toEqual([]);
    expect(enabled(connected, true)).toMatchObject({ transcript: true });
  });

  it.each<[string, PanelPhone, string[]]>([
    ['auto-answering', { ...ringing, autoAnswered: true }, ['Desligar']],
    ['ringing', ringing, ['Recusar', 'Atender']],
    ['dialling', phone({ callState: 'connecting' }), ['Cancelar']],
    ['consulting', { ...connected, consultation: consultation('calling') }, ['Cancelar consulta']],
    [
      'conference',
      { ...connected, consultation: consultation('connected'), conferenceActive: true },
      ['Desligar todos'],
    ],
    ['connected', connected, ['Desligar']],
  ])('action buttons: %s', (_name, p, labels) => {
    expect(callActions(p).map((a) => a.label)).toEqual(labels);
  });
});

describe('key handling', () => {
  const key = (k: string, mods: Partial<KeyboardEvent> = {}, target: EventTarget | null = document.body) =>
    ({
      key: k,
      ctrlKey: false,
      metaKey: false,
      altKey: false,
      shiftKey: false,
      target,
      ...mods,
    }) as KeyboardEvent;
  const on = { enabled: true, bindings: { ...DEFAULT_SHORTCUTS }, keypadOpen: false, hasTranscript: true };
  const off = { ...on, enabled: false };
  const input = document.createElement('input');
  const consulting = {
    ...connected,
    held: true,
    consultation: consultation('connected'),
    consultIntent: 'transfer' as const,
  };

  it.each<[string, KeyboardEvent, PanelPhone, typeof on, string | null]>([
    ['shortcuts off: Enter does not answer', key('Enter'), ringing, off, null],
    ['shortcuts off: Escape does not reject', key('Escape'), ringing, off, null],
    ['ringing: Enter answers', key('Enter'), ringing, on, 'answer'],
    ['ringing: Escape rejects', key('Escape'), ringing, on, 'hangup'],
    ['ringing: M does nothing', key('m'), ringing, on, null],
    ['auto-answering: Enter does nothing', key('Enter'), { ...ringing, autoAnswered: true }, on, null],
    ['auto-answering: Escape hangs up', key('Escape'), { ...ringing, autoAnswered: true }, on, 'hangup'],
    [
      'auto-answering: Ctrl+D hangs up',
      key('d', { ctrlKey: true }),
      { ...ringing, autoAnswered: true },
      on,
      'hangup',
    ],
    ['typing M in a field', key('m', {}, input), connected, on, null],
    ['M mutes', key('m'), connected, on, 'toggleMute'],
    ['Ctrl+D: the hang-up action', key('d', { ctrlKey: true }), consulting, on, 'hangupAction'],
    [
      'Ctrl+Enter completes while consulting',
      key('Enter', { ctrlKey: true }),
      consulting,
      on,
      'completeTransfer',
    ],
    ['Ctrl+Enter otherwise stops there', key('Enter', { ctrlKey: true }), connected, on, null],
    [
      'Escape closes the picker first',
      key('Escape'),
      { ...consulting, transferMode: 'picking' },
      { ...off, keypadOpen: true },
      'closePicker',
    ],
    [
      'Escape then the keypad, shortcuts off',
      key('Escape'),
      consulting,
      { ...off, keypadOpen: true },
      'closeKeypad',
    ],
    ['Escape then the consultation', key('Escape'), consulting, off, 'cancelConsultation'],
    ['Shift+Escape is not Escape', key('Escape', { shiftKey: true }), consulting, off, null],
    ['held: T does nothing', key('t'), { ...connected, held: true }, on, null],
    ['held: K opens the keypad', key('k'), { ...connected, held: true }, on, 'toggleKeypad'],
    ['A adds', key('a'), connected, on, 'pickConference'],
    ['S swaps in a consultation', key('s'), consulting, on, 'swap'],
    ['L without a transcript', key('l'), connected, { ...on, hasTranscript: false }, null],
    ['L with one', key('l'), connected, on, 'transcript'],
  ])('%s', (_name, event, p, ctx, command) => {
    expect(panelKeyCommand(event, p, ctx)).toBe(command);
  });

  it('a binding whose condition fails lets a later one with the same key act', () => {
    const bindings = { ...DEFAULT_SHORTCUTS, hold: 'X', transfer: 'X' };
    expect(panelKeyCommand(key('x'), { ...connected, conferenceActive: true }, { ...on, bindings })).toBe(
      null,
    );
    const both = { ...DEFAULT_SHORTCUTS, dtmf: 'X', swap: 'X' };
    expect(
      panelKeyCommand(key('x'), { ...consulting, conferenceActive: false }, { ...on, bindings: both }),
    ).toBe('toggleKeypad');
  });
});

it('keeps the last 24 digits sent', () => {
  let sent = '';
  for (let i = 0; i < 30; i += 1) sent = appendSentDigit(sent, String(i % 10));
  expect(sent).toBe('678901234567890123456789');
});

import { describe, expect, it } from 'vitest';
import { liveAssistEmptyText, noSessionTitle, sessionHeader, type PhoneView } from './liveAssist';
import { newTranscriptSession, type TranscriptSession } from './transcriptModel';

const SUFFIX = ' A base de conhecimento continua disponível.';

describe('liveAssistEmptyText', () => {
  it.each([
    [true, true, true, 'Chamada em andamento', /^A conversa aparece aqui/, false],
    [true, false, true, 'Chamada sem transcrição ao vivo', /^Esta chamada não é transcrita/, true],
    [true, false, false, 'Chamada sem transcrição ao vivo', /^Esta chamada não é transcrita/, false],
    [false, true, true, 'Sem chamada em andamento', /^A transcrição ao vivo e o resumo aparecem/, false],
    [false, true, false, 'Sem chamada em andamento', /o resumo e a base de conhecimento aparecem/, false],
    [false, false, true, 'Sem chamada em andamento', /^Suas chamadas não são transcritas/, true],
  ])('in a call %s, live %s, bases %s', (inCall, liveOn, hasBases, title, text, suffixed) => {
    const got = liveAssistEmptyText(inCall, liveOn, hasBases);
    expect(got.title).toBe(title);
    expect(got.text).toMatch(text);
    expect(got.text.endsWith(SUFFIX)).toBe(suffixed);
  });
});

const phone = (extra: Partial<PhoneView> = {}): PhoneView => ({
  callState: 'connected',
  remoteName: 'Beatriz Lima',
  remoteNumber: '1003',
  queueLabel: 'Suporte',
  ...extra,
});

const session = (extra: Partial<TranscriptSession> = {}): TranscriptSession => ({
  ...newTranscriptSession('call-1'),
  direction: 'inbound',
  remoteNumber: '11987654321',
  queueLabel: 'Vendas',
  startedAt: '2026-12-15T12:00:00.000Z',
  ended: false,
  ...extra,
});

describe('call headers', () => {
  it.each([
    [phone({ callState: 'idle' }), 'Sem atendimento em andamento'],
    [phone(), 'Beatriz Lima · 1003'],
    [phone({ remoteName: '' }), 'Chamada com 1003'],
    [phone({ remoteName: '', remoteNumber: '' }), 'Chamada em andamento'],
  ])('without a session %#', (p, title) => {
    expect(noSessionTitle(p)).toBe(title);
  });

  it('takes the phone fields while live and the session fields after the call', () => {
    const live = sessionHeader(session(), phone(), '1001');
    expect(live).toMatchObject({ live: true, title: 'Beatriz Lima · 1003', queue: 'Suporte' });
    expect(live.status).toBe('Transcrevendo…');
    expect(live.startWord).toBe('Recebida às');
    const after = sessionHeader(
      session({ ended: true, endReason: 'hangup' }),
      phone({ callState: 'idle' }),
      '1001',
    );
    expect(after).toMatchObject({ live: false, title: 'Cliente 11987654321', queue: 'Vendas' });
    expect(after.status).toMatch(/^Transcrição encerrada/);
    expect(sessionHeader(session({ remoteNumber: '' }), phone({ callState: 'idle' }), '').title).toBe(
      'Cliente',
    );
    expect(sessionHeader(session({ unavailable: 'quota', ended: true }), phone(), '').status).toBe(
      'Indisponível',
    );
    expect(sessionHeader(session({ direction: 'outbound' }), phone(), '').startWord).toBe('Realizada às');
  });

  it.each([
    ['201', 'Ramal 305', { agent: 'Você', customer: 'Ramal 305' }],
    ['305', 'Ramal 201', { agent: 'Ramal 201', customer: 'Você' }],
  ])('an internal call 201 → 305 seen by %s', (own, title, shown) => {
    const h = sessionHeader(
      session({ direction: 'internal', callerExt: '201', calleeExt: '305' }),
      phone(),
      own,
    );
    expect(h.title).toBe(title);
    expect(h.startWord).toBe('Iniciada às');
    expect(h.shown).toEqual(shown);
    expect(h.copied).toEqual({ agent: 'Ramal 201', customer: 'Ramal 305' });
  });

  it('an internal call with a non-numeric extension reads as a customer call', () => {
    const h = sessionHeader(
      session({ direction: 'internal', callerExt: '201', calleeExt: 'ivr' }),
      phone(),
      '201',
    );
    expect(h.shown).toEqual({ agent: 'Você', customer: 'Cliente' });
    expect(h.copied).toEqual({ agent: 'Atendente', customer: 'Cliente' });
  });
});

import { describe, expect, it, vi } from 'vitest';
import { IDLE_CALL, type PhoneFields } from '../engine/phoneStore';
import type { SipControls } from '../engine/sipControls';
import {
  buildControlState,
  controlErrorText,
  runControlAction,
  sameControlState,
  type ControlPhone,
  type ControlRequest,
} from './controlModel';

const idle: ControlPhone = { ...IDLE_CALL, registered: true, connectionStatus: 'connected' };
const at = new Date('2025-01-31T14:05:09.123Z');

describe('buildControlState', () => {
  it('writes the fields in order, times as UTC with milliseconds, "picking" as "none"', () => {
    const phone: ControlPhone = {
      ...idle,
      callState: 'connected',
      remoteNumber: '1003',
      remoteName: 'Beatriz Lima',
      queueLabel: 'Suporte',
      callStartTime: new Date('2025-01-31T14:00:00Z'),
      direction: 'inbound',
      held: true,
      transferMode: 'picking',
      consultation: { state: 'calling', remoteNumber: '1004', remoteName: '', startTime: null },
      consultIntent: 'conference',
    };
    const state = buildControlState(phone, 7, at);
    expect(Object.keys(state)).toEqual([
      'v',
      'seq',
      'sent_at',
      'desktop_version',
      'registered',
      'connection_status',
      'call_state',
      'remote_number',
      'remote_name',
      'queue_label',
      'call_start_time',
      'direction',
      'held',
      'muted',
      'transfer_mode',
      'consultation',
      'conference_active',
      'consult_intent',
    ]);
    expect(state).toMatchObject({
      v: 1,
      seq: 7,
      sent_at: '2025-01-31T14:05:09.123Z',
      desktop_version: '3.43.2',
      call_start_time: '2025-01-31T14:00:00.000Z',
      transfer_mode: 'none',
      consultation: { state: 'calling', remote_number: '1004', remote_name: '', start_time: null },
      consult_intent: 'conference',
    });
    expect(buildControlState({ ...phone, transferMode: 'consulting' }, 1, at).transfer_mode).toBe(
      'consulting',
    );
    expect(buildControlState(idle, 1, at)).toMatchObject({
      call_start_time: null,
      direction: null,
      consultation: null,
    });
  });

  it('leaves devices and the auto-answered flag out, so changing them changes nothing', () => {
    const a = buildControlState(idle, 1, at);
    const withDevices = { ...idle, audioInputDevice: 'mic-2', autoAnswered: true } as ControlPhone &
      Partial<PhoneFields>;
    const b = buildControlState(withDevices, 2, new Date(at.getTime() + 5000));
    expect(JSON.stringify(b)).not.toContain('mic-2');
    expect(sameControlState(a, b)).toBe(true);
    expect(sameControlState(a, buildControlState({ ...idle, muted: true }, 1, at))).toBe(false);
  });
});

it.each([
  [new Error('Not connected'), 'O ramal do Quilmo Desktop não está registrado'],
  [new Error('SIP NOT CONNECTED yet'), 'O ramal do Quilmo Desktop não está registrado'],
  [new Error(''), 'Falha ao executar o comando'],
  [undefined, 'Falha ao executar o comando'],
  ['texto solto', 'texto solto'],
  [{ message: 'Destino ocupado.' }, 'Destino ocupado.'],
  [new Error('Já existe uma chamada em andamento'), 'Já existe uma chamada em andamento'],
])('controlErrorText(%s) is %s', (error, expected) => {
  expect(controlErrorText(error)).toBe(expected);
});

function fakeSip(): SipControls {
  const op = () => vi.fn(async () => undefined);
  return {
    call: op(),
    answer: op(),
    hangup: op(),
    hold: op(),
    unhold: op(),
    mute: vi.fn(),
    unmute: vi.fn(),
    sendDTMF: op(),
    transfer: op(),
    startAttendedTransfer: op(),
    cancelAttendedTransfer: op(),
    completeAttendedTransfer: op(),
    swapCalls: op(),
    mergeIntoConference: op(),
    endConference: op(),
  } as unknown as SipControls;
}

describe('runControlAction', () => {
  const run = (request: ControlRequest, phone: Partial<ControlPhone> = {}) => {
    const sip = fakeSip();
    const ctx = {
      sip,
      phone: { registered: true, callState: 'idle' as const, ...phone },
      setConsultIntent: vi.fn(),
      publishNow: vi.fn(),
      focus: vi.fn(),
    };
    return { sip, ctx, done: runControlAction(request, ctx) };
  };

  it.each([
    [{ action: 'call' }, {}, 'Destino não informado'],
    [{ action: 'call', destination: '' }, {}, 'Destino não informado'],
    [
      { action: 'call', destination: '1003' },
      { registered: false },
      'O ramal do Quilmo Desktop não está registrado',
    ],
    [{ action: 'call', destination: '1003' }, { callState: 'ringing' }, 'Já existe uma chamada em andamento'],
    [{ action: 'answer' }, { callState: 'idle' }, 'Não há chamada tocando'],
    [{ action: 'dtmf' }, { callState: 'connected' }, 'Dígito não informado'],
    [{ action: 'transfer' }, { callState: 'connected' }, 'Destino não informado'],
    [{ action: 'attended_start' }, { callState: 'connected' }, 'Destino não informado'],
    [{ action: 'teleport' }, {}, 'Ação desconhecida: teleport'],
  ] as const)('%o with %o fails with "%s"', async (request, phone, error) => {
    const { sip, done } = run(request, phone as Partial<ControlPhone>);
    await expect(done).rejects.toThrow(error);
    expect(sip.call).not.toHaveBeenCalled();
  });

  it('acts through the phone handle; attended_start sets the intent first', async () => {
    let r = run({ action: 'call', destination: '1003' });
    await r.done;
    expect(r.sip.call).toHaveBeenCalledWith('1003');

    r = run({ action: 'dtmf', digit: '5' }, { callState: 'connected' });
    await r.done;
    expect(r.sip.sendDTMF).toHaveBeenCalledWith('5');

    r = run({ action: 'attended_start', destination: '1004' }, { callState: 'connected' });
    await r.done;
    expect(r.ctx.setConsultIntent).toHaveBeenCalledWith('transfer');
    expect(r.sip.startAttendedTransfer).toHaveBeenCalledWith('1004');
    expect(r.ctx.setConsultIntent.mock.invocationCallOrder[0]).toBeLessThan(
      vi.mocked(r.sip.startAttendedTransfer).mock.invocationCallOrder[0],
    );

    r = run(
      { action: 'attended_start', destination: '1004', consult_intent: 'conference' },
      { callState: 'connected' },
    );
    await r.done;
    expect(r.ctx.setConsultIntent).toHaveBeenCalledWith('conference');

    r = run({ action: 'sync' });
    await r.done;
    expect(r.ctx.publishNow).toHaveBeenCalledTimes(1);
  });

  it('a failing operation passes its own error on', async () => {
    const sip = fakeSip();
    vi.mocked(sip.hold).mockRejectedValueOnce(new Error('Not connected'));
    const done = runControlAction(
      { action: 'hold' },
      {
        sip,
        phone: { registered: false, callState: 'idle' },
        setConsultIntent: vi.fn(),
        publishNow: vi.fn(),
        focus: vi.fn(),
      },
    );
    await expect(done).rejects.toThrow('Not connected');
  });
});

import { describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import {
  ua,
  showToast,
  makePhone,
  inCall,
  consulting,
  phoneState,
  flashes,
  setWindowActive,
  installTransferFixture,
} from './testdata/transferFakes';

installTransferFixture();

describe('blind transfer', () => {
  it('refers the call to the number and ends it as soon as the REFER is accepted', async () => {
    const { phone, primary } = await inCall();
    await phone.transfer('1003');
    expect(primary.refer).toHaveBeenCalledWith('sip:1003@sip.example.test');
    expect(primary.terminate).not.toHaveBeenCalled();
    primary.subscribers[0].emit('requestSucceeded', { response: { status_code: 202 } });
    expect(primary.terminate).toHaveBeenCalledTimes(1);
    expect(phoneState().callState).toBe('idle');
    // The NOTIFYs that follow change nothing.
    primary.subscribers[0].emit('accepted', { status_line: { status_code: 200 } });
    expect(primary.terminate).toHaveBeenCalledTimes(1);
    expect(showToast).not.toHaveBeenCalled();
  });

  it.each([
    { active: false, flash: [] },
    { active: true, flash: ['error:Não foi possível transferir a chamada.'] },
  ])(
    'a refused REFER keeps the call and tells the user (window active: $active)',
    async ({ active, flash }) => {
      setWindowActive(active);
      const warn = vi.spyOn(appLog, 'warn');
      const { phone, primary } = await inCall();
      await phone.transfer('1003');
      primary.subscribers[0].emit('requestFailed', {
        response: { status_code: 403, reason_phrase: 'Forbidden' },
        cause: 'Rejected',
      });
      expect(primary.terminate).not.toHaveBeenCalled();
      expect(phoneState().callState).toBe('connected');
      expect(showToast).toHaveBeenCalledWith({
        title: 'Falha na transferência',
        body: 'Não foi possível transferir a chamada.',
      });
      expect(warn).toHaveBeenCalledWith('sip_refer_failed', {
        role: 'primary',
        data: '403 Forbidden · Rejected',
      });
      expect(flashes()).toEqual(flash);
    },
  );

  it('fails without a confirmed call, and passes on a refusal of the library', async () => {
    const phone = makePhone();
    await phone.connect();
    await expect(phone.transfer('1003')).rejects.toThrow('No active call to transfer');
    await phone.call('1002');
    await expect(phone.transfer('1003')).rejects.toThrow('No active call to transfer');
    ua.sessions[0].confirm();
    ua.sessions[0].refer.mockImplementationOnce(() => {
      throw new TypeError('Invalid target: x');
    });
    await expect(phone.transfer('x')).rejects.toThrow('Invalid target: x');
    expect(phoneState().callState).toBe('connected');
  });
});

describe('attended transfer', () => {
  it('holds the call, consults the destination and follows its answer into the store', async () => {
    const { phone, primary } = await inCall();
    await phone.startAttendedTransfer('1003');
    const consult = ua.sessions[1];
    expect(primary.hold).toHaveBeenCalled();
    expect(ua.call).toHaveBeenLastCalledWith('sip:1003@sip.example.test', {
      mediaConstraints: { audio: true, video: false },
    });
    expect(phoneState()).toMatchObject({
      held: true,
      transferMode: 'consulting',
      consultation: { state: 'calling', remoteNumber: '1003', remoteName: '1003', startTime: null },
    });
    expect(phone.activeSession).toBe(consult);
    consult.progress();
    expect(phoneState().consultation?.state).toBe('connecting');
    consult.confirm();
    expect(phoneState().consultation).toMatchObject({ state: 'connected', startTime: expect.any(Date) });
  });

  it('completes with Replaces and ends the call once, on the final 2xx NOTIFY only', async () => {
    const { phone, primary, consult } = await consulting();
    await phone.completeAttendedTransfer();
    expect(primary.referArgs[0]).toEqual(['sip:1003@sip.example.test', { replaces: consult }]);
    const sub = primary.subscribers[0];
    sub.emit('requestSucceeded', { response: { status_code: 202 } });
    sub.emit('trying', { status_line: { status_code: 100 } });
    sub.emit('progress', { status_line: { status_code: 180 } });
    expect(primary.terminate).not.toHaveBeenCalled();
    sub.emit('accepted', { status_line: { status_code: 200 } });
    sub.emit('accepted', { status_line: { status_code: 200 } });
    expect(primary.terminate).toHaveBeenCalledTimes(1);
    expect(consult.terminate).toHaveBeenCalled();
    expect(phoneState()).toMatchObject({ callState: 'idle', consultation: null, transferMode: 'none' });
  });

  it('a final NOTIFY of 486 is a failure: toast, and both calls stay', async () => {
    const { phone, primary, consult } = await consulting();
    await phone.completeAttendedTransfer();
    primary.subscribers[0].emit('requestSucceeded', { response: { status_code: 202 } });
    primary.subscribers[0].emit('failed', { status_line: { status_code: 486, reason_phrase: 'Busy Here' } });
    expect(showToast).toHaveBeenCalledWith(expect.objectContaining({ title: 'Falha na transferência' }));
    expect(primary.terminate).not.toHaveBeenCalled();
    expect(consult.terminate).not.toHaveBeenCalled();
    expect(phone.primarySession).toBe(primary);
    expect(phone.consultSession).toBe(consult);
    expect(phoneState().consultation?.state).toBe('connected');
  });

  it.each([
    ['no user agent', 'User agent not initialized'],
    ['no call', 'No active call to transfer'],
    ['unconfirmed call', 'No active call to transfer'],
    ['already consulting', 'Attended transfer already in progress'],
    ['the party on the line, written otherwise', 'duplicate_participant'],
  ])('refuses to start with %s and holds nothing', async (situation, text) => {
    const phone = makePhone();
    let number = '1003';
    if (situation !== 'no user agent') await phone.connect();
    if (situation !== 'no user agent' && situation !== 'no call') await phone.call('1001');
    const primary = ua?.sessions[0];
    if (situation !== 'unconfirmed call') primary?.confirm();
    if (situation === 'already consulting') await phone.startAttendedTransfer('1003');
    if (situation.startsWith('the party')) number = '10-01';
    const calls = ua?.call.mock.calls.length ?? 0;
    const holds = primary?.hold.mock.calls.length ?? 0;
    const before = phoneState();
    await expect(phone.startAttendedTransfer(number)).rejects.toThrow(text);
    expect(ua?.call.mock.calls.length ?? 0).toBe(calls);
    expect(primary?.hold.mock.calls.length ?? 0).toBe(holds);
    expect(phoneState()).toBe(before);
  });

  it.each([
    ['the library refuses the call at once', 'refuse'],
    ['the destination rejects it', 'reject'],
  ])('a consultation that fails (%s) is undone and the call is resumed', async (_label, how) => {
    const { phone, primary } = await inCall();
    if (how === 'refuse') {
      ua.refuseNextCall = true;
      await expect(phone.startAttendedTransfer('1003')).rejects.toThrow('Invalid target');
    } else {
      await phone.startAttendedTransfer('1003');
      ua.sessions[1].emit('failed', { originator: 'remote', message: { status_code: 603 } });
    }
    expect(primary.unhold).toHaveBeenCalled();
    expect(phone.consultSession).toBeNull();
    expect(phone.consultTarget).toBeNull();
    expect(phoneState()).toMatchObject({ consultation: null, transferMode: 'none', held: false });
    expect(phone.activeSession).toBe(primary);
  });

  it('hanging up while consulting ends only the consultation', async () => {
    const { phone, primary, consult } = await consulting();
    await phone.hangup();
    expect(consult.terminate).toHaveBeenCalled();
    expect(primary.terminate).not.toHaveBeenCalled();
    expect(phoneState()).toMatchObject({ callState: 'connected', consultation: null, held: false });
  });

  it('refuses to complete before the consultation is answered or without its target', async () => {
    const { phone } = await consulting('1003', false);
    await expect(phone.completeAttendedTransfer()).rejects.toThrow('Consultation not ready to complete');
    ua.sessions[1].confirm();
    phone.consultTarget = null;
    await expect(phone.completeAttendedTransfer()).rejects.toThrow('Missing consult target');
  });

  it('swapping twice returns to the first arrangement; with one call it does nothing', async () => {
    const { phone, primary } = await inCall();
    await phone.swapCalls();
    expect(primary.hold).not.toHaveBeenCalled();
    await phone.startAttendedTransfer('1003');
    const consult = ua.sessions[1];
    consult.confirm();
    expect(phone.activeSession).toBe(consult);
    await phone.swapCalls();
    expect(consult.hold).toHaveBeenCalledTimes(1);
    expect(phoneState().held).toBe(false);
    expect(phone.activeSession).toBe(primary);
    await phone.swapCalls();
    expect(primary.hold).toHaveBeenCalledTimes(2);
    expect(consult.unhold).toHaveBeenCalledTimes(1);
    expect(phoneState().held).toBe(true);
    expect(phone.activeSession).toBe(consult);
  });
});

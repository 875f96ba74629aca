import { describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import { usePhoneStore } from './phoneStore';
import { SipPhone } from './SipPhone';
import {
  ua,
  audioEl,
  edges,
  contexts,
  inCall,
  consulting,
  inConference,
  phoneState,
  installTransferFixture,
} from './testdata/transferFakes';

installTransferFixture();

describe('three-way conference', () => {
  it('sends each party the microphone and the other party, and plays both parties to the user', async () => {
    const { phone, primary, consult } = await inConference();
    expect(edges.sort()).toEqual(
      [
        'src(mic-1)>gain',
        'gain>destA',
        'gain>destB',
        'src(remote-1)>destB',
        'src(remote-2)>destA',
        'src(remote-1)>speakers',
        'src(remote-2)>speakers',
      ].sort(),
    );
    // The consultation's own microphone is left out of the mix.
    expect(edges.some((e) => e.includes('mic-2'))).toBe(false);
    expect(primary.connection?.sender.track?.label).toBe('mix-destA');
    expect(consult.connection?.sender.track?.label).toBe('mix-destB');
    expect(audioEl.muted).toBe(true);
    expect(phoneState()).toMatchObject({ conferenceActive: true, transferMode: 'none', held: false });
    expect(phone.activeSession).toBe(primary);

    phone.setMuted(true);
    expect(phone.confMicGain?.gain.value).toBe(0);
    expect(phoneState().muted).toBe(true);
    expect(primary.mute).not.toHaveBeenCalled();
    expect(phone.getMicTrack()).toBe(primary.mic);
    phone.setMuted(false);
    expect(phone.confMicGain?.gain.value).toBe(1);
  });

  it('a second merge only logs', async () => {
    const warn = vi.spyOn(appLog, 'warn');
    const { phone } = await inConference();
    await phone.mergeIntoConference();
    expect(warn).toHaveBeenCalledWith('sip_conference_already_active');
    expect(contexts).toHaveLength(1);
  });

  it.each([
    ['no consultation', 'Both sessions required for conference'],
    ['consultation not answered', 'Both sessions must be confirmed before merging'],
    ['no peer connection', 'Missing peer connections'],
    ['no live remote audio', 'Could not find live audio receivers on both sessions'],
    ['no sent track', 'Could not find audio senders on both sessions'],
  ])('refuses to merge with %s and leaves the calls alone', async (situation, text) => {
    let phone: SipPhone;
    if (situation === 'no consultation') phone = (await inCall()).phone;
    else {
      const c = await consulting('1003', situation !== 'consultation not answered');
      phone = c.phone;
      if (situation === 'no peer connection') c.consult.connection = null;
      if (situation === 'no live remote audio') c.consult.remote.readyState = 'ended';
      if (situation === 'no sent track') c.primary.connection!.sender.track = null;
    }
    await expect(phone.mergeIntoConference()).rejects.toThrow(text);
    expect(contexts).toHaveLength(0);
    expect(phoneState().conferenceActive).toBe(false);
  });

  it.each([
    ['the user ends it', 'user'],
    ['the user hangs up on everybody', 'hangup_all'],
    ['the primary party hangs up', 'primary_leg_dropped'],
    ['the consultation party hangs up', 'consult_leg_dropped'],
  ])('when %s, the calls still up send their own microphone again', async (_label, reason) => {
    const info = vi.spyOn(appLog, 'info');
    const { phone, primary, consult } = await inConference();
    if (reason === 'user') await phone.endConference();
    if (reason === 'hangup_all') await phone.hangup();
    if (reason === 'primary_leg_dropped') primary.drop();
    if (reason === 'consult_leg_dropped') consult.drop();
    await vi.waitFor(() => expect(contexts[0].closed).toBe(true));
    expect(info).toHaveBeenCalledWith('sip_conference_end', { ua_id: phone.getId(), reason });
    // The leg that dropped is left alone; every call still up gets its own microphone back.
    expect(primary.connection?.sender.track?.label).toBe(
      reason === 'primary_leg_dropped' ? 'mix-destA' : 'mic-1',
    );
    expect(consult.connection?.sender.track?.label).toBe(
      reason === 'consult_leg_dropped' ? 'mix-destB' : 'mic-2',
    );
    expect(audioEl.muted).toBe(false);
    expect(phone.confContext).toBeNull();
    expect(phone.confOriginalPrimaryTrack).toBeNull();
    expect(phoneState().conferenceActive).toBe(false);
    expect(phoneState().consultation).toBeNull();
    expect(phone.consultSession).toBeNull();
    expect(phoneState().callState).toBe(
      reason === 'user' || reason === 'consult_leg_dropped' ? 'connected' : 'idle',
    );
  });

  it('a merge that fails half-way restores the tracks, and both calls stay up and off hold', async () => {
    const { phone, primary, consult } = await consulting();
    consult.connection!.sender.failNext = true;
    await expect(phone.mergeIntoConference()).rejects.toThrow('replace refused');
    expect(primary.connection?.sender.track?.label).toBe('mic-1');
    expect(consult.connection?.sender.track?.label).toBe('mic-2');
    expect(audioEl.muted).toBe(false);
    expect(contexts[0].closed).toBe(true);
    expect(phoneState()).toMatchObject({ conferenceActive: false, held: false, callState: 'connected' });
    expect(phone.consultSession).toBe(consult);
  });

  it('adding a participant merges by itself once answered; a failed merge only logs', async () => {
    vi.useFakeTimers();
    const { phone } = await inCall();
    usePhoneStore.getState().setConsultIntent('conference');
    await phone.startAttendedTransfer('1003');
    ua.sessions[1].confirm();
    expect(phoneState().conferenceActive).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(phoneState().conferenceActive).toBe(true);

    const warn = vi.spyOn(appLog, 'warn');
    usePhoneStore.getState().resetCall();
    const second = await inCall();
    usePhoneStore.getState().setConsultIntent('conference');
    await second.phone.startAttendedTransfer('1004');
    const consult = ua.sessions[1];
    consult.remote.readyState = 'ended';
    consult.confirm();
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenCalledWith('sip_conference_auto_merge_failed', {
      message: 'Could not find live audio receivers on both sessions',
    });
    expect(second.phone.consultSession).toBe(consult);
    expect(phoneState().callState).toBe('connected');
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import { usePhoneStore } from './phoneStore';
import { useSessionStore } from '../../session/sessionStore';
import { forgetQueueLabel, rememberQueueLabel } from './queueLabelCache';
import { SipPhone } from './SipPhone';
import { resetPageClock } from './pageClock';
import { noteServerTimestamp, resetServerClock } from '../../session/serverClock';
import { useTeamsPresenceStore } from './teamsPresenceStore';
import {
  STATUS,
  FakeSession,
  ua,
  micStream,
  getUserMedia,
  showToast,
  focusMain,
  makePhone,
  connected,
  installSipPhoneFixture,
} from './testdata/sipPhoneFakes';

installSipPhoneFixture();

describe('SipPhone incoming calls', () => {
  function invite(
    headers: Record<string, string[]> = {},
    identity = { uri: { user: '11987654321' }, display_name: 'Mariana' },
  ) {
    const session = new FakeSession();
    session.direction = 'incoming';
    session.status = STATUS.STATUS_WAITING_FOR_ANSWER;
    session.remote_identity = identity;
    const request = {
      call_id: 'call-1',
      getHeaders: (name: string) => headers[name.toLowerCase()] ?? [],
    };
    ua.emit('newRTCSession', { originator: 'remote', session, request });
    return session;
  }
  const AUTO = { 'x-qev-auto-answer': ['1'] };
  let ringtone: HTMLAudioElement;
  let play: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    useTeamsPresenceStore.setState({ teamsOnline: false });
    useSessionStore.setState({ focusOnCall: false });
    ringtone = document.createElement('audio');
    ringtone.id = 'ringtone';
    play = vi.fn(() => Promise.resolve());
    Object.defineProperty(ringtone, 'play', { value: play });
    Object.defineProperty(ringtone, 'pause', { value: vi.fn() });
    document.body.appendChild(ringtone);
    forgetQueueLabel('11987654321');
  });
  afterEach(() => ringtone.remove());

  describe('an INVITE that waited in the socket of a page that stood still', () => {
    const AHEAD = 7 * 60_000; // this machine's clock against the server's
    const httpDate = (localMs: number, skew: number) => new Date(localMs - skew).toUTCString();
    beforeEach(() => {
      vi.useFakeTimers({ now: Date.UTC(2026, 2, 2, 12, 0, 0) });
      resetServerClock();
      resetPageClock();
      noteServerTimestamp(new Date(Date.now() - AHEAD).toISOString());
    });
    afterEach(() => {
      resetPageClock();
      vi.useRealTimers();
    });

    it.each([
      // paused: how long the page stood still; relayed: when, from the pause's start, the proxy sent it
      {
        what: 'relayed 10 s into a 3-minute pause',
        paused: 180_000,
        relayed: 10_000,
        proxySkew: AHEAD,
        rings: false,
      },
      {
        what: 'relayed 20 s before the end of a pause',
        paused: 180_000,
        relayed: 160_000,
        proxySkew: AHEAD,
        rings: true,
      },
      {
        what: 'stamped 3 minutes ago by a proxy whose clock is off, no pause',
        paused: 0,
        relayed: -180_000,
        proxySkew: AHEAD,
        rings: true,
      },
      {
        what: 'relayed in a pause, without a Date stamp',
        paused: 180_000,
        relayed: 10_000,
        proxySkew: null,
        rings: true,
      },
    ])('$what: rings $rings', async ({ paused, relayed, proxySkew, rings }) => {
      const phone = makePhone();
      await connected(phone);
      await vi.advanceTimersByTimeAsync(3_000);
      const pauseStart = Date.now();
      // A stopped page runs no timers: the clock moves on without a tick.
      vi.setSystemTime(pauseStart + paused);
      const headers: Record<string, string[]> =
        proxySkew === null ? {} : { date: [httpDate(pauseStart + relayed, proxySkew)] };
      const session = invite(headers);
      if (rings) {
        expect(usePhoneStore.getState().callState).toBe('ringing');
        expect(session.terminate).not.toHaveBeenCalled();
        return;
      }
      expect(session.terminate).toHaveBeenCalledWith({ status_code: 408, reason_phrase: 'Request Timeout' });
      expect(usePhoneStore.getState().callState).toBe('idle');
      expect(showToast).not.toHaveBeenCalled();
      expect(play).not.toHaveBeenCalled();
      expect(phone.primarySession).toBeNull();
      // A real call right after waking rings, and is not refused as busy.
      await vi.advanceTimersByTimeAsync(10_000);
      const real = invite({ date: [httpDate(Date.now(), AHEAD)] });
      expect(real.terminate).not.toHaveBeenCalled();
      expect(usePhoneStore.getState().callState).toBe('ringing');
    });
  });

  it('refuses a second call with 486 while one rings, is connected, a consultation runs or a call is starting', async () => {
    const states: Array<[string, (phone: SipPhone) => Promise<unknown>]> = [
      ['ringing', async () => invite()],
      [
        'connected',
        async () => {
          const s = invite();
          s.confirm();
          return s;
        },
      ],
      [
        'consulting',
        async (phone) => {
          const s = invite();
          s.confirm();
          phone.primarySession = null;
          phone.consultSession = s as never;
          return s;
        },
      ],
      [
        'starting',
        async (phone) => {
          phone.outgoingStarting = true;
          return null;
        },
      ],
    ];
    for (const [name, setUp] of states) {
      usePhoneStore.getState().resetCall();
      const phone = makePhone();
      await connected(phone);
      const first = await setUp(phone);
      const before = { ...usePhoneStore.getState() };
      const second = invite();
      expect(second.terminate, name).toHaveBeenCalledWith({ status_code: 486, reason_phrase: 'Busy Here' });
      if (first) expect(first, name).not.toBe(second);
      expect(usePhoneStore.getState().callState, name).toBe(before.callState);
      expect(usePhoneStore.getState().remoteNumber, name).toBe(before.remoteNumber);
    }
  });

  it('rings: caller and queue label in the store, the call toast while still ringing, then the ringtone', async () => {
    rememberQueueLabel('11987654321', 'Suporte');
    const phone = makePhone();
    await connected(phone);
    const session = invite();
    expect(usePhoneStore.getState()).toMatchObject({
      callState: 'ringing',
      direction: 'inbound',
      remoteNumber: '11987654321',
      remoteName: 'Mariana',
      queueLabel: 'Suporte',
      autoAnswered: false,
    });
    const request = showToast.mock.calls[0][0];
    expect(request).toMatchObject({
      title: 'Chamada Recebida',
      body: 'Mariana — 11987654321',
      type: 'call',
      queueLabel: 'Suporte',
    });
    expect(request.stillWanted?.()).toBe(true);
    expect(play).toHaveBeenCalled();
    expect(session.answer).not.toHaveBeenCalled();
    session.emit('ended', { originator: 'remote' });
    expect(request.stillWanted?.()).toBe(false);
  });

  it('a caller without a name shows the number alone; with focus on call the window comes forward instead of a toast', async () => {
    useSessionStore.setState({ focusOnCall: true });
    const phone = makePhone();
    await connected(phone);
    invite({}, { uri: { user: '' }, display_name: 'anonymous' } as never);
    expect(usePhoneStore.getState()).toMatchObject({ remoteNumber: 'Unknown', remoteName: 'Unknown' });
    expect(focusMain).toHaveBeenCalled();
    expect(showToast).not.toHaveBeenCalled();
  });

  it('takes a queue label announced 100 ms after the INVITE, not one announced at 400 ms', async () => {
    vi.useFakeTimers();
    const phone = makePhone();
    await connected(phone);
    invite();
    await vi.advanceTimersByTimeAsync(100);
    rememberQueueLabel('11987654321', 'Vendas');
    await vi.advanceTimersByTimeAsync(200);
    expect(usePhoneStore.getState().queueLabel).toBe('Vendas');

    usePhoneStore.getState().resetCall();
    forgetQueueLabel('11987654321');
    const later = makePhone();
    await connected(later);
    invite();
    await vi.advanceTimersByTimeAsync(400);
    rememberQueueLabel('11987654321', 'Cobrança');
    await vi.advanceTimersByTimeAsync(1000);
    expect(usePhoneStore.getState().queueLabel).toBe('');
  });

  it('answers by itself with the opened microphone, without toast or ringtone', async () => {
    const info = vi.spyOn(appLog, 'info');
    const phone = makePhone();
    await connected(phone);
    const session = invite({ 'call-info': ['<sip:x>;purpose=info, <sip:y>;answer-after="000"'] });
    expect(usePhoneStore.getState()).toMatchObject({ callState: 'ringing', autoAnswered: true });
    await vi.waitFor(() => expect(session.answer).toHaveBeenCalled());
    expect(session.answer).toHaveBeenCalledWith(expect.objectContaining({ mediaStream: micStream }));
    expect(phone.primaryOwnStream).toBe(micStream);
    expect(showToast).not.toHaveBeenCalled();
    expect(play).not.toHaveBeenCalled();
    expect(info).toHaveBeenCalledWith('sip_auto_answered', { ua_id: phone.getId() });
  });

  it('a microphone slower than 5 s makes the call ring instead, and the late stream is stopped', async () => {
    vi.useFakeTimers();
    let deliver: (s: unknown) => void = () => undefined;
    getUserMedia.mockReturnValue(new Promise((r) => (deliver = r)));
    const info = vi.spyOn(appLog, 'info');
    const phone = makePhone();
    await connected(phone);
    const session = invite(AUTO);
    await vi.advanceTimersByTimeAsync(5000);
    expect(info).toHaveBeenCalledWith(
      'sip_auto_answer_fallback',
      expect.objectContaining({ reason: 'microphone_unavailable' }),
    );
    expect(usePhoneStore.getState().autoAnswered).toBe(false);
    expect(showToast).toHaveBeenCalledTimes(1);
    expect(play).toHaveBeenCalled();
    deliver(micStream);
    await vi.advanceTimersByTimeAsync(0);
    expect(micStream.track.stop).toHaveBeenCalled();
    expect(session.answer).not.toHaveBeenCalled();
  });

  it('an answer by hand while the microphone opens abandons the automatic answer and stops its stream', async () => {
    let deliver: (s: unknown) => void = () => undefined;
    getUserMedia.mockReturnValueOnce(new Promise((r) => (deliver = r)));
    const info = vi.spyOn(appLog, 'info');
    const phone = makePhone();
    await connected(phone);
    const session = invite(AUTO);
    await phone.answer();
    deliver(micStream);
    await vi.waitFor(() =>
      expect(info).toHaveBeenCalledWith('sip_auto_answer_abandoned', {
        ua_id: phone.getId(),
        stage: 'microphone',
        ended: false,
        answered_by_hand: true,
      }),
    );
    expect(session.answer).toHaveBeenCalledTimes(1);
    expect(micStream.track.stop).toHaveBeenCalled();
    expect(usePhoneStore.getState().autoAnswered).toBe(false);
  });

  it('with the Teams companion online: ringtone only, no toast, no automatic answer', async () => {
    useTeamsPresenceStore.setState({ teamsOnline: true });
    const info = vi.spyOn(appLog, 'info');
    const phone = makePhone();
    await connected(phone);
    const session = invite(AUTO);
    expect(info).toHaveBeenCalledWith('sip_auto_answer_skipped', {
      ua_id: phone.getId(),
      call_id: 'call-1',
      reason: 'teams_companion',
    });
    expect(play).toHaveBeenCalled();
    expect(showToast).not.toHaveBeenCalled();
    expect(focusMain).not.toHaveBeenCalled();
    expect(session.answer).not.toHaveBeenCalled();
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  it('not registered: a requested automatic answer rings and logs why', async () => {
    const info = vi.spyOn(appLog, 'info');
    const phone = makePhone();
    await connected(phone);
    ua.registeredFlag = false;
    const session = invite(AUTO);
    expect(info).toHaveBeenCalledWith(
      'sip_auto_answer_skipped',
      expect.objectContaining({ reason: 'not_registered' }),
    );
    expect(session.answer).not.toHaveBeenCalled();
    expect(showToast).toHaveBeenCalled();
  });
});

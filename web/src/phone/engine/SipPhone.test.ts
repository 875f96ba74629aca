import { afterEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import { useFlashStore } from '../../core/ui/flash';
import { usePhoneStore } from './phoneStore';
import { SipPhone } from './SipPhone';
import { UDP_SIBLINGS_MS } from './iceReady';
import {
  STATUS,
  FakeTrack,
  FakeSession,
  config,
  ua,
  micStream,
  getUserMedia,
  closeToast,
  contexts,
  makePhone,
  connected,
  placeCall,
  installSipPhoneFixture,
} from './testdata/sipPhoneFakes';

installSipPhoneFixture();

describe('SipPhone user agent', () => {
  it('configures the agent for the user and domain and follows registration into the store', async () => {
    const phone = makePhone();
    await phone.connect();
    expect(ua.server).toBe(config.server);
    expect(ua.options).toEqual({
      uri: 'sip:1001@sip.example.test',
      password: 'secret-pw',
      display_name: '1001',
      user_agent: 'Quilmo Desktop 3.43.2',
      register: true,
      register_expires: 300,
      session_timers: false,
      connection_recovery_min_interval: 2,
      connection_recovery_max_interval: 30,
    });
    expect(ua.start).toHaveBeenCalled();
    ua.emit('connected');
    expect(usePhoneStore.getState().connectionStatus).toBe('connecting');
    ua.emit('registered');
    expect(usePhoneStore.getState()).toMatchObject({ registered: true, connectionStatus: 'connected' });
    ua.emit('unregistered');
    expect(usePhoneStore.getState()).toMatchObject({ registered: false, connectionStatus: 'disconnected' });
  });

  it('never logs the password', async () => {
    const lines: unknown[] = [];
    for (const level of ['debug', 'info', 'warn', 'error'] as const) {
      vi.spyOn(appLog, level).mockImplementation((...args) => void lines.push(args));
    }
    const phone = makePhone();
    await connected(phone);
    expect(JSON.stringify(lines)).not.toContain('secret-pw');
  });

  it('retries a refused registration after 5 s while the socket is up, or leaves it to the reconnect', async () => {
    vi.useFakeTimers();
    const info = vi.spyOn(appLog, 'info');
    const warn = vi.spyOn(appLog, 'warn');
    const phone = makePhone();
    await phone.connect();
    ua.connected = true;
    ua.emit('registrationFailed', {
      cause: 'Rejected',
      response: { status_code: 403, reason_phrase: 'Forbidden' },
    });
    expect(usePhoneStore.getState()).toMatchObject({ registered: false, connectionStatus: 'error' });
    expect(warn).toHaveBeenCalledWith('sip_registration_failed', {
      ua_id: phone.getId(),
      disposed: false,
      cause: 'Rejected',
      status_code: 403,
      reason: 'Forbidden',
    });
    vi.advanceTimersByTime(4999);
    expect(ua.register).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(ua.register).toHaveBeenCalledTimes(1);
    expect(info).toHaveBeenCalledWith('sip_recovery_force_register', { reason: 'registration_failed' });

    ua.connected = false;
    ua.emit('registrationFailed', { cause: 'Request Timeout' });
    vi.advanceTimersByTime(5000);
    expect(ua.register).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('sip_recovery_transport_down', { reason: 'registration_failed' });
  });

  it('a registration that succeeds before the retry cancels it', async () => {
    vi.useFakeTimers();
    const phone = makePhone();
    await phone.connect();
    ua.connected = true;
    ua.emit('registrationFailed', { cause: 'Rejected' });
    ua.registeredFlag = true;
    ua.emit('registered');
    vi.advanceTimersByTime(5000);
    expect(ua.register).not.toHaveBeenCalled();
  });

  it('a socket lost with an error during a call ends the call and retries after 15 s', async () => {
    vi.useFakeTimers();
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    session.confirm();
    expect(usePhoneStore.getState().callState).toBe('connected');
    ua.connected = false;
    ua.registeredFlag = false;
    ua.emit('disconnected', { error: true, code: 1006, reason: '' });
    expect(usePhoneStore.getState()).toMatchObject({
      callState: 'idle',
      remoteNumber: '',
      direction: null,
      registered: false,
      connectionStatus: 'disconnected',
    });
    expect(phone.primarySession).toBeNull();
    expect(micStream.track.stop).toHaveBeenCalled();
    ua.connected = true;
    vi.advanceTimersByTime(15000);
    expect(ua.register).toHaveBeenCalledTimes(1);
  });

  it('a call lost with its socket ends for real: peer connection closed, the agent told, a BYE once the socket is back', async () => {
    const phone = makePhone();
    await connected(phone);
    const answered = await placeCall(phone);
    answered.confirm();
    ua.emit('disconnected', { error: true, code: 1006, reason: '' });
    expect(answered.connection.close).toHaveBeenCalled();
    expect(answered.sentTrack.stop).toHaveBeenCalled();
    expect(usePhoneStore.getState().callState).toBe('idle');
    expect(useFlashStore.getState().items.map((i) => i.text)).toContain(
      'A chamada terminou porque a conexão com o servidor de telefonia foi perdida.',
    );
    // No BYE can leave while the socket is down; it leaves once, through the socket that comes back.
    expect(answered.terminate).not.toHaveBeenCalled();
    ua.emit('connected');
    expect(answered.terminate).toHaveBeenCalledTimes(1);
    ua.emit('disconnected', { error: true });
    ua.emit('connected');
    expect(answered.terminate).toHaveBeenCalledTimes(1);

    // A call still being placed has no dialog to end: its peer connection is closed, nothing more is sent.
    useFlashStore.setState({ items: [] });
    const placing = await placeCall(phone);
    ua.emit('disconnected', { error: true });
    expect(placing.connection.close).toHaveBeenCalled();
    ua.emit('connected');
    expect(placing.terminate).not.toHaveBeenCalled();
  });

  it('after disconnect the old agent only logs, and its calls are gone', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    session.confirm();
    await phone.disconnect();
    expect(session.terminate).toHaveBeenCalled();
    expect(ua.unregister).toHaveBeenCalled();
    expect(ua.stop).toHaveBeenCalled();
    expect(phone.ua).toBeNull();
    expect(usePhoneStore.getState()).toMatchObject({ registered: false, connectionStatus: 'disconnected' });
    ua.emit('registered');
    expect(usePhoneStore.getState().registered).toBe(false);
    await expect(phone.call('1003')).rejects.toThrow('User agent not initialized');
  });
});

describe('SipPhone outgoing call', () => {
  it('places the call to the number at the domain with the microphone it opened', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone, '+55 11 5555');
    expect(ua.call).toHaveBeenCalledWith('sip:+55 11 5555@sip.example.test', {
      mediaConstraints: { audio: true, video: false },
      mediaStream: micStream,
    });
    expect(usePhoneStore.getState()).toMatchObject({
      callState: 'calling',
      remoteNumber: '+55 11 5555',
      direction: 'outbound',
    });
    expect(phone.primarySession).toBe(session);
  });

  it('refuses a second call and leaves the store unchanged', async () => {
    const phone = makePhone();
    await connected(phone);
    await placeCall(phone, '1002');
    const before = usePhoneStore.getState();
    await expect(phone.call('1003')).rejects.toThrow('A call is already in progress');
    expect(usePhoneStore.getState()).toBe(before);

    // Also while the first call still waits for its microphone.
    const other = makePhone();
    await connected(other);
    getUserMedia.mockReturnValue(new Promise(() => undefined));
    void other.call('1004');
    await expect(other.call('1005')).rejects.toThrow('A call is already in progress');
  });

  it('a microphone that does not open in 60 s fails the call and returns to idle', async () => {
    vi.useFakeTimers();
    const phone = makePhone();
    await connected(phone);
    getUserMedia.mockReturnValue(new Promise(() => undefined));
    const placing = phone.call('1002');
    const failed = expect(placing).rejects.toThrow('microphone did not open within 60000 ms');
    await vi.advanceTimersByTimeAsync(60000);
    await failed;
    expect(usePhoneStore.getState().callState).toBe('idle');
    expect(phone.outgoingStarting).toBe(false);
    expect(ua.call).not.toHaveBeenCalled();
  });

  it('a refused microphone leaves no trace of the call that never started', async () => {
    const phone = makePhone();
    await connected(phone);
    getUserMedia.mockRejectedValue(
      Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' }),
    );
    await expect(phone.call('1002')).rejects.toThrow('Permission denied');
    expect(usePhoneStore.getState()).toMatchObject({ callState: 'idle', remoteNumber: '', direction: null });
    // The next call must not be refused as "already in progress".
    getUserMedia.mockResolvedValue(micStream);
    await placeCall(phone, '1003');
    expect(usePhoneStore.getState()).toMatchObject({ callState: 'calling', remoteNumber: '1003' });
  });

  it('drops the call and the microphone when the phone was disconnected while it opened', async () => {
    const phone = makePhone();
    await connected(phone);
    let release!: (s: unknown) => void;
    getUserMedia.mockReturnValue(new Promise((r) => (release = r)));
    const placing = phone.call('1002');
    await phone.disconnect();
    release(micStream);
    await expect(placing).rejects.toThrow('The call was not placed');
    expect(micStream.track.stop).toHaveBeenCalled();
    expect(ua.call).not.toHaveBeenCalled();
    expect(usePhoneStore.getState().callState).toBe('idle');
  });

  it('sends the INVITE a moment after the first UDP host candidate, not at the end of the gathering', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    vi.useFakeTimers();
    try {
      const ready = vi.fn();
      const host = (line: string) => session.emit('icecandidate', { candidate: { candidate: line }, ready });
      host('candidate:1 1 udp 2122260223 192.0.2.2 44702 typ host generation 0 network-id 1');
      expect(ready).not.toHaveBeenCalled();
      vi.advanceTimersByTime(UDP_SIBLINGS_MS);
      expect(ready).toHaveBeenCalledTimes(1);
      // The active TCP candidate the engine adds 100 ms later changes nothing.
      host('candidate:2 1 tcp 1518280447 192.0.2.2 9 typ host tcptype active generation 0 network-id 1');
      expect(ready).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a call the library refuses at once releases the microphone', async () => {
    const phone = makePhone();
    await connected(phone);
    ua.call.mockImplementation(() => {
      throw new Error('Invalid target');
    });
    await expect(phone.call('1002')).rejects.toThrow('Invalid target');
    expect(micStream.track.stop).toHaveBeenCalled();
    expect(phone.primarySession).toBeNull();
    expect(usePhoneStore.getState().callState).toBe('idle');
  });

  it('rings back at each provisional answer with one tone at a time, and stops when accepted', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    session.emit('progress', { originator: 'remote' });
    expect(usePhoneStore.getState().callState).toBe('connecting');
    session.emit('progress', { originator: 'remote' });
    expect(contexts).toHaveLength(2);
    expect(contexts[0].closed).toBe(true);
    expect(contexts[1].closed).toBe(false);
    session.confirm();
    expect(contexts[1].closed).toBe(true);
    expect(phone.ringbackInterval).toBeNull();
    expect(usePhoneStore.getState().callState).toBe('connected');
    expect(usePhoneStore.getState().callStartTime).toBeInstanceOf(Date);
  });

  it('the end of the call releases the microphone, closes the call toast and resets the call', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    session.confirm();
    session.emit('ended', { originator: 'remote', cause: 'Terminated', message: null });
    expect(micStream.track.stop).toHaveBeenCalled();
    expect(session.sentTrack.stop).toHaveBeenCalled();
    expect(closeToast).toHaveBeenCalledWith('toast-call');
    expect(phone.primarySession).toBeNull();
    expect(usePhoneStore.getState()).toMatchObject({ callState: 'idle', registered: true });
  });
});

describe('SipPhone in a call', () => {
  it('hold, DTMF and mute wait for the confirmed call; the other side drives held', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    await phone.hold();
    phone.sendDTMF('5');
    phone.setMuted(true);
    expect(session.hold).not.toHaveBeenCalled();
    expect(session.sendDTMF).not.toHaveBeenCalled();
    expect(session.mute).not.toHaveBeenCalled();

    session.confirm();
    await phone.hold();
    phone.sendDTMF('5');
    phone.setMuted(true);
    expect(session.hold).toHaveBeenCalled();
    expect(session.sendDTMF).toHaveBeenCalledWith('5');
    expect(session.mute).toHaveBeenCalledWith({ audio: true });
    expect(usePhoneStore.getState().held).toBe(false);

    session.emit('hold', { originator: 'remote' });
    expect(usePhoneStore.getState().held).toBe(true);
    session.emit('unhold', { originator: 'remote' });
    expect(usePhoneStore.getState().held).toBe(false);
    session.emit('muted', { audio: true });
    expect(usePhoneStore.getState().muted).toBe(true);
    expect(phone.getMicTrack()).toBe(session.sentTrack);
  });

  it('a resume asked for while the hold is still being answered is sent once that answer is in', async () => {
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    session.confirm();
    let pending = true;
    Object.assign(session, { isReadyToReOffer: () => !pending });
    const resumed = phone.unhold();
    await new Promise((r) => setTimeout(r, 120));
    expect(session.unhold).not.toHaveBeenCalled();
    pending = false;
    await resumed;
    expect(session.unhold).toHaveBeenCalledTimes(1);
  });

  it('passes a hold failure on and only logs a DTMF failure', async () => {
    const warn = vi.spyOn(appLog, 'warn');
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    session.confirm();
    session.hold.mockImplementation(() => {
      throw new Error('not ready');
    });
    await expect(phone.hold()).rejects.toThrow('not ready');
    expect(warn).toHaveBeenCalledWith('sip_hold_failed', { message: 'not ready' });
    session.sendDTMF.mockImplementation(() => {
      throw new Error('bad tone');
    });
    expect(() => phone.sendDTMF('x')).not.toThrow();
    expect(warn).toHaveBeenCalledWith('sip_dtmf_failed', { digit: 'x', message: 'bad tone' });
  });

  it('hangup during a consultation ends only the consultation and resumes the primary call', async () => {
    const phone = makePhone();
    await connected(phone);
    const primary = await placeCall(phone);
    primary.confirm();
    const consult = new FakeSession();
    phone.consultSession = consult as never;
    phone.setupSessionHandlers(consult as never, 'consult');
    usePhoneStore.setState({
      held: true,
      transferMode: 'consulting',
      consultation: { state: 'calling', remoteNumber: '1003', remoteName: '1003', startTime: null },
    });
    await phone.hangup();
    expect(consult.terminate).toHaveBeenCalled();
    expect(primary.terminate).not.toHaveBeenCalled();
    expect(primary.unhold).toHaveBeenCalled();
    expect(phone.consultSession).toBeNull();
    expect(usePhoneStore.getState()).toMatchObject({
      consultation: null,
      transferMode: 'none',
      callState: 'connected',
    });
  });

  it('hangup without any call resets the call fields; with a call it terminates it', async () => {
    const phone = makePhone();
    await connected(phone);
    usePhoneStore.setState({ callState: 'calling', remoteNumber: '9' });
    await phone.hangup();
    expect(usePhoneStore.getState()).toMatchObject({ callState: 'idle', remoteNumber: '' });
    const session = await placeCall(phone);
    await phone.hangup();
    expect(session.terminate).toHaveBeenCalled();
    expect(usePhoneStore.getState().callState).toBe('idle');
  });

  it('a late end of a replaced call does not clean up the current one', async () => {
    const phone = makePhone();
    await connected(phone);
    const first = await placeCall(phone);
    first.emit('failed', { originator: 'remote', cause: 'Busy', message: { status_code: 486 } });
    const second = await placeCall(phone, '1003');
    first.emit('ended', { originator: 'remote', cause: 'Terminated' });
    expect(phone.primarySession).toBe(second);
    expect(usePhoneStore.getState().remoteNumber).toBe('1003');
  });
});

describe('SipPhone answering', () => {
  function incoming(phone: SipPhone) {
    const session = new FakeSession();
    session.direction = 'incoming';
    session.status = STATUS.STATUS_WAITING_FOR_ANSWER;
    ua.emit('newRTCSession', { originator: 'remote', session, request: {} });
    void phone;
    return session;
  }

  it('rings an incoming call and answers it with the chosen microphone; a second answer only logs', async () => {
    const info = vi.spyOn(appLog, 'info');
    usePhoneStore.setState({ audioInputDevice: 'mic-2' });
    const phone = makePhone();
    await connected(phone);
    const session = incoming(phone);
    expect(usePhoneStore.getState()).toMatchObject({
      callState: 'ringing',
      direction: 'inbound',
      remoteNumber: '1002',
      remoteName: 'Carlos',
    });
    await phone.answer();
    expect(session.answer).toHaveBeenCalledWith({
      mediaConstraints: { audio: { deviceId: { exact: 'mic-2' } }, video: false },
    });
    expect(closeToast).toHaveBeenCalledWith('toast-call');
    await phone.answer();
    expect(session.answer).toHaveBeenCalledTimes(1);
    expect(info).toHaveBeenCalledWith('sip_answer_already_answered', { ua_id: phone.getId() });
  });

  it('answer without a call only logs; a second incoming call while busy is refused', async () => {
    const warn = vi.spyOn(appLog, 'warn');
    const phone = makePhone();
    await connected(phone);
    await phone.answer();
    expect(warn).toHaveBeenCalledWith('sip_answer_no_session');
    const first = incoming(phone);
    const second = incoming(phone);
    expect(second.terminate).toHaveBeenCalledWith({ status_code: 486, reason_phrase: 'Busy Here' });
    expect(phone.primarySession).toBe(first);
  });
});

describe('SipPhone media', () => {
  function remoteAudio() {
    const el = document.createElement('audio');
    el.id = 'remoteAudio';
    const state = { paused: true };
    Object.defineProperty(el, 'paused', { get: () => state.paused });
    const play = vi.fn(() => {
      state.paused = false;
      return Promise.resolve();
    });
    const pause = vi.fn(() => void (state.paused = true));
    const setSinkId = vi.fn().mockResolvedValue(undefined);
    Object.assign(el, { play, pause, setSinkId });
    document.body.appendChild(el);
    return { el, play, pause, setSinkId };
  }
  afterEach(() => document.getElementById('remoteAudio')?.remove());

  it('rewrites an any-address local description in place and leaves remote ones alone', async () => {
    const info = vi.spyOn(appLog, 'info');
    const phone = makePhone();
    await connected(phone);
    const session = await placeCall(phone);
    const text = 'v=0\r\nc=IN IP4 0.0.0.0\r\na=candidate:1 1 udp 1 10.1.2.3 5000 typ host\r\n';
    const local = { originator: 'local', type: 'offer', sdp: text };
    session.emit('sdp', local);
    expect(local.sdp).toContain('c=IN IP4 10.1.2.3\r\n');
    expect(info).toHaveBeenCalledWith('sip_sdp_any_address_replaced', {
      ua_id: phone.getId(),
      role: 'primary',
      type: 'offer',
    });
    const remote = { originator: 'remote', type: 'answer', sdp: text };
    session.emit('sdp', remote);
    expect(remote.sdp).toBe(text);
  });

  it('plays the active call on the chosen speaker, once per stream, and reports a missing element', async () => {
    const error = vi.spyOn(appLog, 'error');
    const phone = makePhone();
    phone.attachRemoteAudio({} as MediaStream);
    expect(error).toHaveBeenCalledWith('sip_remote_audio_element_missing');

    const { el, play, setSinkId } = remoteAudio();
    usePhoneStore.setState({ audioOutputDevice: 'spk-9' });
    await connected(phone);
    const session = await placeCall(phone);
    let onTrack: ((e: unknown) => void) | undefined;
    session.emit('peerconnection', {
      peerconnection: { addEventListener: (_n: string, fn: (e: unknown) => void) => (onTrack = fn) },
    });
    const stream = { getAudioTracks: () => [new FakeTrack()] } as unknown as MediaStream;
    onTrack?.({ track: { kind: 'audio' }, streams: [stream] });
    expect(el.srcObject).toBe(stream);
    expect(setSinkId).toHaveBeenCalledWith('spk-9');
    expect(play).toHaveBeenCalledTimes(1);
    onTrack?.({ track: { kind: 'audio' }, streams: [stream] });
    expect(play).toHaveBeenCalledTimes(1);

    session.emit('ended', { originator: 'remote', cause: 'Terminated' });
    expect(el.srcObject).toBeNull();
  });
});

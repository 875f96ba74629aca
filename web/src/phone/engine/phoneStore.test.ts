import { beforeEach, describe, expect, it } from 'vitest';
import { AUDIO_STORAGE_KEY, usePhoneStore } from './phoneStore';

beforeEach(() => {
  localStorage.clear();
  usePhoneStore.setState({ audioInputDevice: 'default', audioOutputDevice: 'default' });
  usePhoneStore.getState().resetCall();
});

describe('usePhoneStore', () => {
  it('keeps only the two devices in storage, in the versioned envelope', () => {
    const s = usePhoneStore.getState();
    s.setAudioOutputDevice('spk-2');
    s.setCallState('connected');
    s.setRegistered(true);
    expect(JSON.parse(localStorage.getItem(AUDIO_STORAGE_KEY)!)).toEqual({
      state: { audioInputDevice: 'default', audioOutputDevice: 'spk-2' },
      version: 0,
    });
  });

  it('reads stored devices back and ignores values that are not text', async () => {
    localStorage.setItem(
      AUDIO_STORAGE_KEY,
      JSON.stringify({ state: { audioInputDevice: 'mic-9', audioOutputDevice: 42 }, version: 0 }),
    );
    await usePhoneStore.persist.rehydrate();
    expect(usePhoneStore.getState().audioInputDevice).toBe('mic-9');
    expect(usePhoneStore.getState().audioOutputDevice).toBe('default');
  });

  it('resetCall clears the call but keeps registration and devices', () => {
    const s = usePhoneStore.getState();
    usePhoneStore.setState({
      registered: true,
      connectionStatus: 'connected',
      audioInputDevice: 'mic-1',
      callState: 'connected',
      remoteNumber: '1002',
      remoteName: 'Carlos',
      queueLabel: 'Vendas',
      autoAnswered: true,
      callStartTime: new Date(),
      direction: 'inbound',
      held: true,
      muted: true,
      transferMode: 'consulting',
      consultation: { state: 'connected', remoteNumber: '1003', remoteName: '1003', startTime: null },
      conferenceActive: true,
      consultIntent: 'conference',
    });
    s.resetCall();
    const after = usePhoneStore.getState();
    expect(after).toMatchObject({
      registered: true,
      connectionStatus: 'connected',
      audioInputDevice: 'mic-1',
      callState: 'idle',
      remoteNumber: '',
      remoteName: '',
      queueLabel: '',
      autoAnswered: false,
      callStartTime: null,
      direction: null,
      held: false,
      muted: false,
      transferMode: 'none',
      consultation: null,
      conferenceActive: false,
      consultIntent: null,
    });
  });

  it('updateConsultation merges into an existing consultation only', () => {
    const s = usePhoneStore.getState();
    s.updateConsultation({ state: 'connected' });
    expect(usePhoneStore.getState().consultation).toBeNull();
    s.setConsultation({ state: 'calling', remoteNumber: '1003', remoteName: '1003', startTime: null });
    s.updateConsultation({ state: 'connecting' });
    expect(usePhoneStore.getState().consultation).toEqual({
      state: 'connecting',
      remoteNumber: '1003',
      remoteName: '1003',
      startTime: null,
    });
  });
});

import { beforeEach, describe, expect, it, vi } from 'vitest';
import { agentApi } from './agentApi';
import { defaultSessionFields } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import { installHostStub } from '../../test/hostStub';
import { logoutAgentFromQueues } from './agentQueueLogout';

vi.mock('./agentApi', () => ({ agentApi: { logout: vi.fn() } }));
const logout = vi.mocked(agentApi.logout);

beforeEach(() => {
  installHostStub();
  useSessionStore.setState(defaultSessionFields());
  logout.mockReset();
});

describe('queue logout when leaving', () => {
  it('asks the server once per session, however many ways of leaving ask for it', async () => {
    logout.mockResolvedValue({ success: true });
    useSessionStore.setState({ accessToken: 'a-1', features: ['agent'] });
    await Promise.all([logoutAgentFromQueues(), logoutAgentFromQueues()]);
    await logoutAgentFromQueues();
    expect(logout).toHaveBeenCalledTimes(1);

    useSessionStore.setState({ accessToken: 'a-2' });
    await logoutAgentFromQueues();
    expect(logout).toHaveBeenCalledTimes(2);
  });

  it('gives up after 3 s and never fails to its caller', async () => {
    vi.useFakeTimers();
    try {
      logout.mockReturnValue(new Promise(() => undefined));
      useSessionStore.setState({ accessToken: 'b-1', features: ['agent'] });
      let settled = false;
      void logoutAgentFromQueues().then(() => (settled = true));
      await vi.advanceTimersByTimeAsync(2_999);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(settled).toBe(true);

      logout.mockRejectedValue(new Error('refused'));
      useSessionStore.setState({ accessToken: 'b-2' });
      await expect(logoutAgentFromQueues()).resolves.toBeUndefined();
    } finally {
      vi.useRealTimers();
    }
  });
});

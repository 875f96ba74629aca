import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../session/apiClient';
import { supervisorApi } from './supervisorApi';

describe('supervisorApi paths', () => {
  const calls: Array<[string, string, unknown]> = [];
  beforeEach(() => {
    calls.length = 0;
    for (const method of ['get', 'post', 'put', 'delete'] as const) {
      vi.spyOn(apiClient, method).mockImplementation((async (path: string, body?: unknown) => {
        calls.push([method, path, body]);
        return { success: true };
      }) as never);
    }
  });

  it.each([
    [
      () => supervisorApi.agentAction('20/01', 'pause', 'lunch'),
      'post',
      '/v1/portal/supervisor/agents/20%2F01/pause',
      { reason_code: 'lunch' },
    ],
    [
      () => supervisorApi.agentAction('2001', 'logout'),
      'post',
      '/v1/portal/supervisor/agents/2001/logout',
      {},
    ],
    [
      () => supervisorApi.chatSessionClose('../x', ''),
      'post',
      '/v1/portal/supervisor/chats/sessions/..%2Fx/close',
      { reason: 'supervisor', note: '' },
    ],
    [
      () => supervisorApi.sessionTranscript('a?b'),
      'get',
      '/v1/portal/supervisor/chats/sessions/a%3Fb/transcript',
      undefined,
    ],
    [() => supervisorApi.surveyRun(12), 'get', '/v1/portal/supervisor/surveys/runs/12', undefined],
    [
      () => supervisorApi.surveyCommentAudio('1/2', 'n#3'),
      'get',
      '/v1/portal/supervisor/surveys/runs/1%2F2/answers/n%233/audio',
      { responseType: 'blob' },
    ],
    [() => supervisorApi.ackSurveyAlert('7 8'), 'post', '/v1/portal/supervisor/surveys/alerts/7%208/ack', {}],
    [
      () => supervisorApi.deleteReportSchedule('r/1'),
      'delete',
      '/v1/portal/supervisor/reports/r%2F1/schedule',
      undefined,
    ],
    [
      () => supervisorApi.saveDashboards({ version: 1 }),
      'put',
      '/v1/portal/supervisor/dashboards',
      { model: { version: 1 } },
    ],
  ])('%#: every id is one encoded segment', async (run, method, path, body) => {
    await run();
    expect(calls).toEqual([[method, path, body]]);
  });
});

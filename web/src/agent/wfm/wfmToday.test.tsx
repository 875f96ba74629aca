import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import type { HubListener } from '../../realtime/coordinationClient';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import { wfmApi } from './wfmApi';
import {
  apiErrorOf,
  countdownSec,
  formatDayMonth,
  pauseDurationSec,
  startOfWeek,
  toIsoDate,
  weekdayOf,
} from './wfmFormat';
import { boundaryDelayMs, WfmTodayLoader } from './WfmTodayLoader';
import { useWfmTodayStore, type WfmToday } from './wfmTodayStore';

const notify = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('./notifyWfm', () => ({ notifyWfm: notify }));

const MIN = 60_000;
const NOW = Date.UTC(2026, 11, 16, 12, 0, 0);
const at = (ms: number) => new Date(ms).toISOString();

function today(extra: Partial<WfmToday> = {}, serverNow = NOW): WfmToday {
  return {
    server_time: at(serverNow),
    is_agent: true,
    schedule: { name: 'Escala' },
    shift: null,
    segment_now: 'work',
    exception: null,
    next_event: null,
    adherence: null,
    breaks: [],
    calls: { enforce: false, inside: true, next_start_at: null, next_end_at: null },
    ...extra,
  };
}

const httpError = (status: number) =>
  new HttpError({ message: String(status), status, requestSent: true, method: 'GET', url: '/x' });

describe('boundaryDelayMs', () => {
  const calls = (start: number | null, end: number | null) => ({
    enforce: false,
    inside: true,
    next_start_at: start == null ? null : at(start),
    next_end_at: end == null ? null : at(end),
  });
  it.each([
    [
      'the earliest of next event and calling hours, plus 1.5 s',
      today({
        next_event: { kind: 'break_start', at: at(NOW + 2 * MIN) },
        calls: calls(NOW + 10 * MIN, null),
      }),
      0,
      2 * MIN + 1500,
    ],
    [
      'none when every boundary is past or missing',
      today({ next_event: { kind: 'x', at: at(NOW - MIN) }, calls: calls(null, NOW - 1) }),
      0,
      null,
    ],
    [
      'at most 6 hours',
      today({ next_event: { kind: 'shift_end', at: at(NOW + 8 * 60 * MIN) } }),
      0,
      6 * 60 * MIN,
    ],
    ['at least 1.5 s past a close one', today({ next_event: { kind: 'x', at: at(NOW + 200) } }), 0, 1700],
    [
      'on the server clock when the local one runs 5 min ahead',
      today({ next_event: { kind: 'x', at: at(NOW + 2 * MIN) } }),
      5 * MIN,
      2 * MIN + 1500,
    ],
  ])('%s', (_name, t, skew, expected) => {
    expect(boundaryDelayMs(t, skew, NOW + skew)).toBe(expected);
  });
});

let listeners: HubListener[] = [];
const hub = {
  connected: true,
  on: vi.fn((_n: string, l: HubListener) => listeners.push(l)),
  off: vi.fn((_n: string, l: HubListener) => (listeners = listeners.filter((x) => x !== l))),
  subscribe: vi.fn(),
  unsubscribe: vi.fn(),
  sendCommand: vi.fn(),
} as unknown as CoordinationContextValue;

const mount = () =>
  render(
    <CoordinationContext.Provider value={hub}>
      <WfmTodayLoader />
    </CoordinationContext.Provider>,
  );
const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe('WfmTodayLoader', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW });
    listeners = [];
    notify.mockClear();
    useSessionStore.setState({ accessToken: 'tok', tenantFeatures: null, userEmail: 'ana@x.test' });
    useWfmTodayStore.getState().reset();
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('takes the skew from the server time and reloads just after the next boundary', async () => {
    const spy = vi.spyOn(wfmApi, 'meToday').mockImplementation(() =>
      Promise.resolve({
        success: true,
        data: today({ next_event: { kind: 'break_start', at: at(NOW + 10_000) } }, Date.now() - 5 * MIN),
      }),
    );
    mount();
    await tick(0);
    expect(useWfmTodayStore.getState()).toMatchObject({ status: 'ready', clockSkewMs: 5 * MIN });
    expect(spy).toHaveBeenCalledTimes(1);
    await tick(60_000);
    // The boundary lies 5 min + 10 s ahead on the local clock, so only the periodic load ran.
    expect(spy).toHaveBeenCalledTimes(2);
  });

  it('periods 60 s, 300 s after a 404, back to 60 s after a success; the boundary survives the 404', async () => {
    const spy = vi
      .spyOn(wfmApi, 'meToday')
      .mockResolvedValueOnce({
        success: true,
        data: today({ next_event: { kind: 'x', at: at(NOW + 90_000) } }),
      })
      .mockRejectedValueOnce(httpError(404))
      .mockRejectedValueOnce(httpError(404));
    mount();
    await tick(0);
    await tick(60_000);
    expect(useWfmTodayStore.getState().status).toBe('none');
    expect(spy).toHaveBeenCalledTimes(2);
    await tick(31_500);
    expect(spy).toHaveBeenCalledTimes(3);
    spy.mockResolvedValue({ success: true, data: today() });
    await tick(300_000 - 31_500);
    expect(spy).toHaveBeenCalledTimes(4);
    expect(useWfmTodayStore.getState().status).toBe('ready');
    await tick(60_000);
    expect(spy).toHaveBeenCalledTimes(5);
  });

  it('drops a reload that falls during a load; a 403 disables but an event still notifies and reloads', async () => {
    let release: (v: unknown) => void = () => undefined;
    const spy = vi
      .spyOn(wfmApi, 'meToday')
      .mockReturnValueOnce(new Promise((r) => (release = r)) as never)
      .mockRejectedValueOnce(httpError(403));
    mount();
    await tick(120_000);
    expect(spy).toHaveBeenCalledTimes(1);
    await act(async () => release({ success: true, data: today() }));
    await tick(60_000);
    expect(useWfmTodayStore.getState().status).toBe('disabled');
    await tick(600_000);
    expect(spy).toHaveBeenCalledTimes(2);

    spy.mockResolvedValue({ success: true, data: today() });
    act(() => listeners.forEach((l) => l({ event: 'wfm.alert', data: { body: 42 } })));
    act(() =>
      listeners.forEach((l) => l({ event: 'wfm.reminder', data: { title: 'Almoço', body: 'Agora' } })),
    );
    expect(notify.mock.calls).toEqual([
      ['Alerta da escala', ''],
      ['Almoço', 'Agora'],
    ]);
    await tick(1_000);
    expect(useWfmTodayStore.getState().status).toBe('ready');
    await tick(60_000);
    expect(spy.mock.calls.length).toBeGreaterThanOrEqual(4);
  });

  it('with a tenant without the feature is disabled at once and asks nothing', () => {
    const spy = vi.spyOn(wfmApi, 'meToday');
    useSessionStore.setState({ tenantFeatures: ['knowledge'] });
    mount();
    expect(useWfmTodayStore.getState().status).toBe('disabled');
    expect(spy).not.toHaveBeenCalled();
    expect(listeners).toHaveLength(0);
  });
});

describe('schedule helpers', () => {
  it('weeks start on Monday and read as day and month', () => {
    const wed = new Date(2026, 11, 16, 15, 0);
    const monday = startOfWeek(wed);
    expect(toIsoDate(monday)).toBe('2026-12-14');
    expect(toIsoDate(monday, 6)).toBe('2026-12-20');
    expect(toIsoDate(startOfWeek(new Date(2026, 11, 13)))).toBe('2026-12-07');
    expect(formatDayMonth('2026-12-14')).toBe('14/12');
    expect(formatDayMonth('amanhã')).toBe('amanhã');
    expect(weekdayOf('2026-12-16')).toBe('Qua');
  });

  it('counts down and measures pauses on the server clock', () => {
    vi.useFakeTimers({ now: NOW });
    expect(countdownSec(at(NOW + 1_200), 0)).toBe(2);
    expect(countdownSec(at(NOW - 5_000), 0)).toBe(0);
    expect(countdownSec('nada', 0)).toBe(0);
    const open = { id: 1, reason_name: '', started_at: at(NOW - 10 * MIN), ended_at: null };
    expect(pauseDurationSec(open, 0)).toBe(600);
    expect(pauseDurationSec(open, 2 * MIN)).toBe(480);
    expect(pauseDurationSec({ ...open, ended_at: at(NOW - 11 * MIN) }, 0)).toBe(0);
    vi.useRealTimers();
  });

  it('reads a request failure with its status', () => {
    const e = new HttpError({
      message: '409',
      status: 409,
      body: { success: false, error: { code: 'WFM_CALENDAR_CONFLICT', message: 'x' } },
      requestSent: true,
      method: 'POST',
      url: '/x',
    });
    expect(apiErrorOf(e)).toEqual({ code: 'WFM_CALENDAR_CONFLICT', message: 'x', status: 409 });
    expect(apiErrorOf(httpError(0))).toEqual({});
  });
});

/**
 * The one data record of the open dashboard: the polled day figures of every source the scope allows,
 * merged with the live feed, a one-second clock and a 15-minute history of each queue's numbers.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { createSessionMemo } from '../../agent/session/sessionMemo';
import type { QueueCaller } from '../../agent/session/liveState';
import { wfmApi } from '../../agent/wfm/wfmApi';
import { supervisorApi } from './supervisorApi';
import type { SupervisorScope } from './supervisorScopeStore';
import { useSupervisorRealtime } from './supervisorRealtime';
import { historySample } from './queueMetrics';
import { startPoll, type Poll } from './poll';
import type {
  ActiveChatSession,
  BotsToday,
  ChatsToday,
  DashboardData,
  HistorySample,
  SupervisorToday,
  SupervisorWfmToday,
  SurveysToday,
  TanduToday,
  WfmAgentRecord,
} from './dashboardTypes';
import { isRecord, label, lenientList, optional, record, text } from '../../core/guard/shape';
import { readList, readRecord } from '../../session/records/restRecords';

export const TODAY_POLL_MS = 30_000;
export const TANDU_POLL_MS = 60_000;
export const CHATS_TODAY_POLL_MS = 30_000;
export const CHATS_ACTIVE_POLL_MS = 5_000;
export const BOTS_TODAY_POLL_MS = 30_000;
export const SURVEYS_POLL_MS = 30_000;
export const WFM_TODAY_POLL_MS = 20_000;
export const SURVEYS_EVENT_DELAY_MS = 2_000;
export const HISTORY_SAMPLE_MS = 20_000;
export const HISTORY_FIRST_SAMPLE_MS = 2_000;
export const HISTORY_MAX = 45;

interface CachedFields {
  today: SupervisorToday | null;
  todayUnavailable: boolean;
  history: HistorySample[];
  tandu: TanduToday | null;
  chat: ChatsToday | null;
  botsToday: BotsToday | null;
  surveys: SurveysToday | null;
}

export const dashboardDataCache = createSessionMemo<CachedFields>();

const EMPTY_CACHE: CachedFields = {
  today: null,
  todayUnavailable: false,
  history: [],
  tandu: null,
  chat: null,
  botsToday: null,
  surveys: null,
};

const name = optional(label('name'));

/** The day's figures are numbers; the names its rows carry are drawn, and are cut as the feed's are. */
const todayShape = record({
  queues: optional(lenientList(record({ queue_number: optional(label('code')), queue_name: name }))),
});

/** An active chat session's names, drawn in its row every second. */
const activeSessionShape = record({
  customer_name: name,
  queue_name: name,
  agent_name: name,
  agent_number: optional(label('code')),
  channel_type: optional(text('code')),
});

const statusOf = (e: unknown): number | null => (e instanceof HttpError && e.status ? e.status : null);

/** Warns for a failure; `status` is null without an answer. */
const warnOf = (event: string) => (e: unknown) => {
  appLog.warn(event, { status: statusOf(e) });
};

export function useDashboardData(scope: SupervisorScope, needsSurveys = false): DashboardData {
  const live = useSupervisorRealtime(scope.token);
  const tenantFeatures = useSessionStore((s) => s.tenantFeatures);
  const wfmAllowed =
    tenantFeatures == null || (Array.isArray(tenantFeatures) && tenantFeatures.includes('wfm'));

  const [cached, setCached] = useState<CachedFields>(() => dashboardDataCache.read() ?? EMPTY_CACHE);
  const patch = useCallback((fields: Partial<CachedFields>) => setCached((c) => ({ ...c, ...fields })), []);
  const [now, setNow] = useState(() => Date.now());
  const [tanduUnavailable, setTanduUnavailable] = useState(false);
  const [chatUnavailable, setChatUnavailable] = useState(false);
  const [chatSessions, setChatSessions] = useState<ActiveChatSession[] | null>(null);
  const [chatSessionsUnavailable, setChatSessionsUnavailable] = useState(false);
  const [botsUnavailable, setBotsUnavailable] = useState(false);
  const [surveysUnavailable, setSurveysUnavailable] = useState(false);
  const [wfm, setWfm] = useState<SupervisorWfmToday | null>(null);
  const [wfmUnavailable, setWfmUnavailable] = useState(false);

  useEffect(() => {
    dashboardDataCache.write(cached);
  }, [cached]);

  const tanduEnabled = scope.views.includes('tandu');
  const chatEnabled = scope.chatQueues.length > 0;
  const botsEnabled = scope.bots.length > 0;
  const surveysEnabled = scope.surveys;
  const surveysOn = surveysEnabled && needsSurveys;

  useEffect(() => {
    const poll = startPoll<SupervisorToday>({
      call: supervisorApi.today as () => Promise<{ success: boolean; data?: SupervisorToday }>,
      periodMs: TODAY_POLL_MS,
      apply: (data) => {
        const today = readRecord<SupervisorToday>(todayShape, data, 'supervisor_today');
        if (today) patch({ today, todayUnavailable: false });
      },
      fail: (e) => {
        if (statusOf(e) === 404) patch({ todayUnavailable: true });
        warnOf('supervisor_today_failed')(e);
        return false;
      },
    });
    return () => poll.stop();
  }, [patch]);

  useEffect(() => {
    if (!tanduEnabled) return;
    const poll = startPoll<TanduToday>({
      call: supervisorApi.tanduToday as () => Promise<{ success: boolean; data?: TanduToday }>,
      periodMs: TANDU_POLL_MS,
      apply: (tandu) => {
        patch({ tandu });
        setTanduUnavailable(false);
      },
      fail: (e) => {
        if (statusOf(e) === 404) setTanduUnavailable(true);
        warnOf('supervisor_tandu_today_failed')(e);
        return false;
      },
    });
    return () => poll.stop();
  }, [tanduEnabled, patch]);

  useEffect(() => {
    if (!chatEnabled) return;
    const poll = startPoll<ChatsToday>({
      call: supervisorApi.chatsToday as () => Promise<{ success: boolean; data?: ChatsToday }>,
      periodMs: CHATS_TODAY_POLL_MS,
      apply: (chat) => {
        patch({ chat });
        setChatUnavailable(false);
      },
      fail: (e) => {
        if (statusOf(e) === 404) setChatUnavailable(true);
        warnOf('supervisor_chats_today_failed')(e);
        return false;
      },
    });
    return () => poll.stop();
  }, [chatEnabled, patch]);

  const sessionsPoll = useRef<Poll | null>(null);
  useEffect(() => {
    if (!chatEnabled || chatSessionsUnavailable) return;
    const poll = startPoll<{ sessions?: ActiveChatSession[] }>({
      call: supervisorApi.chatsActive as () => Promise<{
        success: boolean;
        data?: { sessions?: ActiveChatSession[] };
      }>,
      periodMs: CHATS_ACTIVE_POLL_MS,
      apply: (data) =>
        setChatSessions(
          readList<ActiveChatSession>(activeSessionShape, data.sessions, 'chat_sessions') ?? [],
        ),
      fail: (e) => {
        if (statusOf(e) === 404) {
          setChatSessionsUnavailable(true);
          return true;
        }
        warnOf('supervisor_chats_active_failed')(e);
        return false;
      },
    });
    sessionsPoll.current = poll;
    return () => {
      poll.stop();
      sessionsPoll.current = null;
    };
  }, [chatEnabled, chatSessionsUnavailable]);
  const reloadChatSessions = useCallback(() => sessionsPoll.current?.restart(), []);

  useEffect(() => {
    if (!botsEnabled) return;
    const poll = startPoll<BotsToday>({
      call: supervisorApi.botsToday as () => Promise<{ success: boolean; data?: BotsToday }>,
      periodMs: BOTS_TODAY_POLL_MS,
      apply: (botsToday) => {
        patch({ botsToday });
        setBotsUnavailable(false);
      },
      fail: (e) => {
        if (statusOf(e) === 404) setBotsUnavailable(true);
        warnOf('supervisor_bots_today_failed')(e);
        return false;
      },
    });
    return () => poll.stop();
  }, [botsEnabled, patch]);

  const surveysPoll = useRef<Poll | null>(null);
  useEffect(() => {
    if (!surveysOn) return;
    const poll = startPoll<SurveysToday>({
      call: supervisorApi.surveysToday as () => Promise<{ success: boolean; data?: SurveysToday }>,
      periodMs: SURVEYS_POLL_MS,
      apply: (surveys) => {
        patch({ surveys });
        setSurveysUnavailable(false);
      },
      fail: (e) => {
        const status = statusOf(e);
        if (status === 403 || status === 404) {
          patch({ surveys: null });
          setSurveysUnavailable(true);
          return true;
        }
        warnOf('supervisor_surveys_today_failed')(e);
        return false;
      },
    });
    surveysPoll.current = poll;
    return () => {
      poll.stop();
      surveysPoll.current = null;
    };
  }, [surveysOn, patch]);

  // A burst of survey events gives one reload, 2 s after its last event.
  useEffect(() => {
    if (live.surveyEvents === 0) return;
    const poll = surveysPoll.current;
    if (!poll || poll.stopped) return;
    const timer = setTimeout(() => {
      if (!poll.stopped) poll.force();
    }, SURVEYS_EVENT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [live.surveyEvents]);

  useEffect(() => {
    if (!wfmAllowed) return;
    const poll = startPoll<SupervisorWfmToday>({
      call: wfmApi.supervisorToday as () => Promise<{ success: boolean; data?: SupervisorWfmToday }>,
      periodMs: WFM_TODAY_POLL_MS,
      apply: (data) => {
        setWfm(data);
        setWfmUnavailable(false);
      },
      fail: (e) => {
        const status = statusOf(e);
        if (status === 403 || status === 404) {
          setWfm(null);
          setWfmUnavailable(true);
          return true;
        }
        warnOf('supervisor_wfm_today_failed')(e);
        return false;
      },
    });
    return () => poll.stop();
  }, [wfmAllowed]);

  // The clock moves with every render the feed causes; its own tick comes only a second after the last one,
  // so a busy feed never pays for a second render of the same moment.
  const shownNow = Math.max(now, live.changedAt);
  useEffect(() => {
    const timer = setTimeout(() => setNow(Date.now()), Math.max(0, shownNow + 1_000 - Date.now()));
    return () => clearTimeout(timer);
  }, [shownNow]);

  const queueNames = useMemo(() => {
    const names: Record<string, string> = {};
    for (const q of scope.queues) names[String(q.queue_number)] = q.queue_name || String(q.queue_number);
    return names;
  }, [scope.queues]);

  const { callers, callersSupported } = useMemo(() => {
    const map: Record<string, QueueCaller[]> = {};
    let supported = true;
    for (const [queue, stats] of Object.entries(live.stats ?? {})) {
      if (Array.isArray(stats.callers)) map[queue] = stats.callers;
      else {
        map[queue] = [];
        supported = false;
      }
    }
    return { callers: map, callersSupported: supported };
  }, [live.stats]);

  const wfmAgents = useMemo(() => {
    const map: Record<string, WfmAgentRecord> = {};
    if (!wfmAllowed || !wfm || !Array.isArray(wfm.agents)) return map;
    for (const a of wfm.agents) if (isRecord(a) && a.shift) map[String(a.agent_number)] = a;
    return map;
  }, [wfm, wfmAllowed]);

  const data: DashboardData = {
    now: shownNow,
    queues: scope.queues,
    agents: scope.agents,
    queueNames,
    states: live.states,
    live: live.stats,
    today: cached.today,
    todayUnavailable: cached.todayUnavailable,
    sla: cached.today?.sla ?? null,
    history: cached.history,
    callers,
    callersSupported,
    agentActions: scope.agentActions,
    liveTranscription: scope.liveTranscription,
    callMonitoring: scope.callMonitoring,
    pauseReasons: scope.pauseReasons,
    tanduEnabled,
    tandu: tanduEnabled ? cached.tandu : null,
    tanduUnavailable,
    chatEnabled,
    chatQueues: scope.chatQueues,
    chat: chatEnabled ? cached.chat : null,
    chatUnavailable,
    chatLive: live.chat,
    chatSessions: chatEnabled ? chatSessions : null,
    chatSessionsUnavailable,
    reloadChatSessions,
    botsEnabled,
    bots: scope.bots,
    botsToday: botsEnabled ? cached.botsToday : null,
    botsUnavailable,
    botLive: live.bots,
    wfmEnabled: wfmAllowed && !wfmUnavailable,
    wfm: wfmAllowed ? wfm : null,
    wfmAgents,
    wfmUnavailable,
    surveysEnabled,
    surveys: surveysEnabled ? cached.surveys : null,
    surveysUnavailable,
  };

  // The sampler reads the latest record, not the one of the render that armed it.
  const latest = useRef(data);
  useEffect(() => {
    latest.current = data;
  });
  useEffect(() => {
    const sample = () => {
      const entry = historySample(latest.current, Date.now());
      setCached((c) => ({ ...c, history: [...c.history, entry].slice(-HISTORY_MAX) }));
    };
    const first = setTimeout(sample, HISTORY_FIRST_SAMPLE_MS);
    const every = setInterval(sample, HISTORY_SAMPLE_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, []);

  return data;
}

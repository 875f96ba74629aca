/**
 * The supervisor's live feed while the dashboards page is open: agents' states and the live figures of
 * call queues, chat queues and bot flows, schedule alerts and survey events. The maps outlive the page in
 * a per-user memo, so reopening it shows the last live state at once.
 */
import { useEffect, useState } from 'react';
import { flushSync } from 'react-dom';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { createSessionMemo } from '../../agent/session/sessionMemo';
import {
  parseAgentLiveState,
  parseQueueStats,
  toCount,
  type AgentLiveStateMap,
  type QueueStatsMap,
} from '../../agent/session/liveState';
import { notifyWfm } from '../../agent/wfm/notifyWfm';
import { useSupervisorScopeStore } from './supervisorScopeStore';
import {
  notifySurveyAlert,
  parseSurveyAlert,
  surveyAlertToast,
  useSupervisorAlertsStore,
} from './surveyAlerts';
import { isRecord } from '../../core/guard/shape';

export interface ChatQueueLiveStats {
  queueId: number;
  queueName: string;
  waiting: number;
  active: number;
  agentsOnline: number;
  closedToday: number;
  longestWaitSec: number;
}

export interface BotLiveStats {
  flowId: number;
  flowName: string;
  talking: number;
  longestSec: number;
  avgSec: number;
}

export type ChatLiveMap = Record<string, ChatQueueLiveStats>;
export type BotLiveMap = Record<string, BotLiveStats>;

export interface SupervisorLiveMaps {
  stats: QueueStatsMap | null;
  states: AgentLiveStateMap;
  chat: ChatLiveMap | null;
  bots: BotLiveMap | null;
}

export interface SupervisorLive extends SupervisorLiveMaps {
  surveyEvents: number;
  /** When the maps last changed (Date.now()), 0 before the first frame of this mount. */
  changedAt: number;
}

export const supervisorLiveCache = createSessionMemo<SupervisorLiveMaps>();

export const SUPERVISOR_EVENTS = ['supervisor.*'];
/**
 * The hub sends a busy second's changes as one frame per agent, a few milliseconds apart; applied one by one,
 * each would cost the page a render and the later ones would wait behind the earlier renders. A burst is
 * drawn once no frame has come for `FEED_GAP_MS`, and `FEED_BATCH_MS` after its first frame at the latest.
 */
export const FEED_BATCH_MS = 4;
export const FEED_GAP_MS = 1;

/** One frame's change to the maps; `draft` lets the frames of one batch share one copy of the states. */
type Change = (m: SupervisorLiveMaps, draft: { states: AgentLiveStateMap | null }) => SupervisorLiveMaps;

const entryOf = (value: unknown) => (isRecord(value) ? value : {});
const idOf = (explicit: unknown, key: string) => toCount(explicit) || toCount(Number(key));
const textOf = (value: unknown) => (value == null ? '' : String(value));

export function parseChatQueueStats(payload: unknown): ChatLiveMap {
  const out: ChatLiveMap = {};
  for (const [key, raw] of Object.entries(entryOf(payload))) {
    const v = entryOf(raw);
    out[key] = {
      queueId: idOf(v.queue_id, key),
      queueName: textOf(v.queue_name),
      waiting: toCount(v.waiting),
      active: toCount(v.active),
      agentsOnline: toCount(v.agents_online),
      closedToday: toCount(v.closed_today),
      longestWaitSec: toCount(v.longest_wait_sec),
    };
  }
  return out;
}

export function parseBotStats(payload: unknown): BotLiveMap {
  const out: BotLiveMap = {};
  for (const [key, raw] of Object.entries(entryOf(payload))) {
    const v = entryOf(raw);
    out[key] = {
      flowId: idOf(v.flow_id, key),
      flowName: textOf(v.flow_name),
      talking: toCount(v.talking),
      longestSec: toCount(v.longest_sec),
      avgSec: toCount(v.avg_sec),
    };
  }
  return out;
}

interface HubPayload {
  event?: string;
  data?: unknown;
}

const dataOf = (payload: unknown): Record<string, unknown> | null => {
  const data = isRecord(payload) ? (payload as HubPayload).data : undefined;
  return isRecord(data) ? data : null;
};

function statesFrom(list: unknown): AgentLiveStateMap {
  const out: AgentLiveStateMap = {};
  if (!Array.isArray(list)) return out;
  for (const record of list) {
    const live = parseAgentLiveState(record);
    if (live && isRecord(record)) out[String(record.agent_number)] = live;
  }
  return out;
}

function initialMaps(): SupervisorLiveMaps {
  return supervisorLiveCache.read() ?? { stats: null, states: {}, chat: null, bots: null };
}

export function useSupervisorRealtime(token: string): SupervisorLive {
  const { connected, subscribe, unsubscribe, on, off } = useCoordination();
  const [live, setLive] = useState(() => ({ maps: initialMaps(), changedAt: 0 }));
  const maps = live.maps;
  const [surveyEvents, setSurveyEvents] = useState(0);

  useEffect(() => {
    supervisorLiveCache.write(maps);
  }, [maps]);

  useEffect(() => {
    if (!connected || !token) return;
    let pending: Change[] = [];
    let timer: ReturnType<typeof setTimeout> | null = null;
    const flush = () => {
      timer = null;
      const batch = pending;
      pending = [];
      const changedAt = Date.now();
      // Drawn in this task: left to React's scheduler, the render would wait behind frames arriving now.
      flushSync(() =>
        setLive((l) => {
          const draft: { states: AgentLiveStateMap | null } = { states: null };
          return { maps: batch.reduce((m, change) => change(m, draft), l.maps), changedAt };
        }),
      );
    };
    let burstStart = 0;
    let lastAt = 0;
    // One timer per burst, moved on only when it fires early: setting a timer again for every frame of a
    // busy second costs more than the frame itself.
    const due = () => {
      const now = Date.now();
      const wait = Math.min(lastAt + FEED_GAP_MS, burstStart + FEED_BATCH_MS) - now;
      // A clock set back would otherwise hold the burst until it caught up.
      if (wait > 0 && now >= lastAt) timer = setTimeout(due, wait);
      else flush();
    };
    const update = (change: Change) => {
      pending.push(change);
      lastAt = Date.now();
      if (timer) return;
      burstStart = lastAt;
      timer = setTimeout(due, FEED_GAP_MS);
    };
    const countSurvey = () => setSurveyEvents((n) => n + 1);

    const handlers: Record<string, (payload: unknown) => void> = {
      'supervisor.snapshot': (payload) => {
        const data = dataOf(payload);
        if (!data) return;
        update((m) => ({
          states: statesFrom(data.agents),
          stats: isRecord(data.queues) ? parseQueueStats(data.queues) : m.stats,
          chat: isRecord(data.chat_queues) ? parseChatQueueStats(data.chat_queues) : m.chat,
          bots: isRecord(data.bots) ? parseBotStats(data.bots) : m.bots,
        }));
      },
      'supervisor.agent.state': (payload) => {
        const data = dataOf(payload);
        if (!data) return;
        const number = textOf(data.agent_number);
        if (!number) return;
        const live = parseAgentLiveState(data);
        update((m, draft) => {
          if (draft.states !== m.states) draft.states = { ...m.states };
          const states = draft.states;
          if (live) states[number] = live;
          else delete states[number];
          return { ...m, states };
        });
      },
      'supervisor.queue.stats': (payload) => {
        const data = dataOf(payload) ?? {};
        if (isRecord(data.queues)) {
          const stats = parseQueueStats(data.queues);
          update((m) => ({ ...m, stats }));
        }
      },
      'supervisor.chat.stats': (payload) => {
        const data = dataOf(payload) ?? {};
        if (isRecord(data.queues)) {
          const parsed = parseChatQueueStats(data.queues);
          update((m) => ({ ...m, chat: { ...(m.chat ?? {}), ...parsed } }));
        }
      },
      'supervisor.bot.stats': (payload) => {
        const data = dataOf(payload) ?? {};
        if (isRecord(data.bots)) {
          const parsed = parseBotStats(data.bots);
          update((m) => ({ ...m, bots: { ...(m.bots ?? {}), ...parsed } }));
        }
      },
      'supervisor.wfm.alert': (payload) => {
        if (!useSupervisorScopeStore.getState().wfmAlerts) return;
        const data = dataOf(payload) ?? {};
        const title = typeof data.title === 'string' && data.title ? data.title : 'Alerta de escala';
        void notifyWfm(title, typeof data.body === 'string' ? data.body : '');
      },
      'supervisor.survey.answer': countSurvey,
      'supervisor.survey.run': countSurvey,
      'supervisor.survey.alert': (payload) => {
        countSurvey();
        const alert = parseSurveyAlert(dataOf(payload) ?? {});
        if (!alert) return;
        useSupervisorAlertsStore.getState().push(alert);
        const { title, body } = surveyAlertToast(alert, useSupervisorScopeStore.getState());
        void notifySurveyAlert(title, body);
      },
    };

    for (const [event, handler] of Object.entries(handlers)) on(event, handler);
    subscribe(SUPERVISOR_EVENTS, { supervisor_token: token });
    return () => {
      for (const [event, handler] of Object.entries(handlers)) off(event, handler);
      unsubscribe(SUPERVISOR_EVENTS);
      if (timer) clearTimeout(timer);
    };
  }, [connected, token, subscribe, unsubscribe, on, off]);

  return { ...maps, surveyEvents, changedAt: live.changedAt };
}

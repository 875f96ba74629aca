/**
 * The agent's queue session: the profile, whether the agent is in its queues, available or paused and
 * since when, the four queue actions and the reducer of the hub's agent events. Memory only.
 */
import { create } from 'zustand';
import { useSessionStore } from '../../session/sessionStore';
import { HttpError, type RestEnvelope } from '../../session/apiClient';
import { serverTimeToLocalIso } from '../../session/serverClock';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { appLog } from '../../core/log/appLog';
import { withTimeLimit } from '../../core/timeLimit';
import { agentApi } from './agentApi';
import {
  isRecord,
  parseAgentProfile,
  textOf,
  toAgentActivity,
  type AgentActivity,
  type AgentRecord,
  type ChatQueue,
  type PauseReason,
  type VoiceQueue,
} from './agentRecords';
import { refusalText } from '../../core/format/serverText';

export { AGENT_ACTIVITIES, toAgentActivity } from './agentRecords';
export type { AgentActivity, PauseReason } from './agentRecords';

export type AgentQueueState =
  'unknown' | 'loading' | 'available' | 'paused' | 'logged_out' | 'no_agent' | 'error';

export const AGENT_AUTO_LOGOUT_MS = 30_000;
/** A queue action whose answer takes longer counts as unanswered, so its buttons come back. */
export const AGENT_ACTION_LIMIT_MS = 15_000;

export const AGENT_LOAD_ERROR = 'Erro ao carregar dados do agente';
export const SIP_NOT_CONNECTED_TEXT = 'Ramal SIP não conectado. Aguarde a conexão antes de entrar na fila.';
export const NO_ANSWER_TEXT = 'Erro ao conectar com o servidor';

export interface AgentFields {
  state: AgentQueueState;
  activity: AgentActivity | null;
  /** The server has reported this agent's state in the unified form. */
  unified: boolean;
  tanduRealtime: boolean;
  agent: AgentRecord | null;
  queues: VoiceQueue[];
  chatQueues: ChatQueue[];
  chatsActive: number;
  chatsCapacity: number;
  pauseReasons: PauseReason[];
  pauseReason: string;
  error: string;
  actionLoading: boolean;
  autoLoggedOut: boolean;
}

export interface AgentState extends AgentFields {
  load(): Promise<void>;
  login(): Promise<boolean>;
  logout(): Promise<boolean>;
  pause(reason: PauseReason): Promise<boolean>;
  unpause(): Promise<boolean>;
  applyEvent(event: string, data: unknown): void;
  setAutoLoggedOut(flag: boolean): void;
  clearError(): void;
  reset(): void;
}

export function agentInitialFields(): AgentFields {
  return {
    state: 'unknown',
    activity: null,
    unified: false,
    tanduRealtime: false,
    agent: null,
    queues: [],
    chatQueues: [],
    chatsActive: 0,
    chatsCapacity: 0,
    pauseReasons: [],
    pauseReason: '',
    error: '',
    actionLoading: false,
    autoLoggedOut: false,
  };
}

/** Marks the start of the current state: the given local ISO time, or now for an empty one. */
export function markAgentStateStart(iso?: string | null): void {
  useSessionStore.getState().setAgentStateStartedAt(iso ? iso : new Date().toISOString());
}

export function clearAgentStateStart(): void {
  useSessionStore.getState().setAgentStateStartedAt(null);
}

function markAtServerTime(serverTime: unknown): void {
  markAgentStateStart(serverTimeToLocalIso(serverTime));
}

/** The agent is chat-only with no voice queue and at least one chat queue. */
export function isChatOnly(s: Pick<AgentFields, 'queues' | 'chatQueues'>): boolean {
  return s.queues.length === 0 && s.chatQueues.length > 0;
}

/** The server's own message of a rejected call, when an answer came with one. */
function serverMessage(error: unknown): string {
  return error instanceof HttpError ? refusalText(error, 'agent_queue') : '';
}

/** True when the call got no answer at all (lost connection, time-out). */
function unanswered(error: unknown): boolean {
  return !(error instanceof HttpError) || error.status === 0;
}

export const useAgentStore = create<AgentState>()((set, get) => {
  /** Runs one queue request with the loading flag; `accepted` applies the new state. */
  const act = async (
    request: () => Promise<RestEnvelope>,
    accepted: () => void,
    refusedText: string,
    failedText: (error: unknown) => string,
  ): Promise<boolean> => {
    set({ actionLoading: true, error: '' });
    try {
      const answer = await withTimeLimit(request(), AGENT_ACTION_LIMIT_MS);
      if (!answer?.success) {
        set({ error: refusalText(answer, 'agent_queue') || refusedText });
        return false;
      }
      accepted();
      return true;
    } catch (e) {
      set({ error: failedText(e) });
      return false;
    } finally {
      set({ actionLoading: false });
    }
  };

  // The server's message when it sent one, the connection text when it did not answer, else the action's
  // own text: never the HTTP client's English ("Network Error", "Request failed with status code 500").
  const failureText = (fallback: string) => (e: unknown) =>
    unanswered(e) ? NO_ANSWER_TEXT : serverMessage(e) || fallback;

  return {
    ...agentInitialFields(),

    load: async () => {
      if (get().state === 'unknown') set({ state: 'loading' });
      set({ error: '' });
      let answer: RestEnvelope;
      try {
        answer = await agentApi.me();
      } catch (e) {
        if (e instanceof HttpError && e.status === 404) {
          set({ state: 'no_agent' });
          return;
        }
        appLog.error('agent_load_failed', { message: e instanceof Error ? e.message : String(e) });
        set({ state: 'error', error: AGENT_LOAD_ERROR });
        return;
      }
      if (!answer?.success || answer.data == null) {
        set({ state: 'no_agent', agent: null, queues: [], pauseReasons: [] });
        return;
      }
      const profile = parseAgentProfile(answer.data);
      if (!profile) {
        appLog.error('agent_load_failed', { message: 'profile without status' });
        set({ state: 'error', error: AGENT_LOAD_ERROR });
        return;
      }
      const { status } = profile;
      useSessionStore.getState().setAgentSessionActive(status.logged_in);
      const activity = toAgentActivity(status.state);
      if (status.logged_in && activity) {
        set({
          unified: true,
          activity,
          state: status.paused ? 'paused' : 'available',
          pauseReason: status.paused ? (status.pause_reason ?? '') : '',
        });
        markAtServerTime(status.state_since);
      } else if (status.logged_in) {
        if (status.paused) {
          set({ state: 'paused', pauseReason: status.pause_reason ?? '' });
          markAtServerTime(status.paused_at);
        } else {
          set({ state: 'available', pauseReason: '' });
          markAtServerTime(status.logged_in_at);
        }
      } else {
        set({ state: 'logged_out', pauseReason: '' });
        clearAgentStateStart();
      }
      set({
        agent: profile.agent,
        tanduRealtime: profile.tandu_realtime === true,
        queues: profile.queues ?? [],
        chatQueues: profile.chat_queues ?? [],
        pauseReasons: profile.pause_reasons ?? [],
        chatsActive: status.chats_active ?? 0,
        chatsCapacity: status.chats_capacity ?? 0,
      });
    },

    login: async () => {
      if (!isChatOnly(get()) && !usePhoneStore.getState().registered) {
        set({ error: SIP_NOT_CONNECTED_TEXT });
        return false;
      }
      set({ autoLoggedOut: false });
      return act(
        agentApi.login,
        () => {
          useSessionStore.getState().setAgentSessionActive(true);
          set({ state: 'available', pauseReason: '', activity: get().unified ? 'available' : null });
          markAgentStateStart();
        },
        'Falha ao entrar na fila',
        failureText('Erro inesperado'),
      );
    },

    logout: () =>
      act(
        agentApi.logout,
        () => {
          useSessionStore.getState().setAgentSessionActive(false);
          set({ state: 'logged_out', pauseReason: '', activity: null });
          clearAgentStateStart();
        },
        'Falha ao sair da fila',
        failureText('Erro inesperado'),
      ),

    pause: (reason) =>
      act(
        () => agentApi.pause(reason.code),
        () => {
          set({ state: 'paused', pauseReason: reason.name, activity: get().unified ? 'paused' : null });
          markAgentStateStart();
        },
        'Falha ao pausar',
        failureText('Falha ao pausar'),
      ),

    unpause: () =>
      act(
        agentApi.unpause,
        () => {
          set({ state: 'available', pauseReason: '', activity: get().unified ? 'available' : null });
          markAgentStateStart();
        },
        'Falha ao retomar',
        failureText('Falha ao retomar'),
      ),

    applyEvent: (event, data) => {
      const own = get().agent?.agent_number;
      if (own == null || !isRecord(data)) return;

      if (event === 'agent.state.changed' || event === 'agent.login.snapshot') {
        const records =
          event === 'agent.login.snapshot' ? (Array.isArray(data.logins) ? data.logins : []) : [data];
        const record = records.find(
          (r): r is Record<string, unknown> => isRecord(r) && textOf(r.agent_number) === String(own),
        );
        if (!record) return;
        if (record.state === 'logged_out') {
          set({ state: 'logged_out', pauseReason: '', activity: null, unified: true });
          clearAgentStateStart();
          return;
        }
        const activity = toAgentActivity(record.state);
        if (!activity) return;
        const reason = textOf(record.pause_reason);
        const counts: Partial<AgentFields> = {};
        if (typeof record.chats_active === 'number') counts.chatsActive = record.chats_active;
        if (typeof record.chats_capacity === 'number') counts.chatsCapacity = record.chats_capacity;
        set({
          ...counts,
          unified: true,
          activity,
          state: activity === 'paused' || reason !== '' ? 'paused' : 'available',
          pauseReason: reason,
        });
        if (typeof record.state_since === 'string') markAtServerTime(record.state_since);
        else markAgentStateStart();
        return;
      }

      const named = data.agent_number ?? data.agent;
      if (named != null && textOf(named) !== String(own)) return;
      const { unified } = get();
      switch (event) {
        case 'agent.login':
        case 'agent.unpaused':
          set({ state: 'available', pauseReason: '' });
          if (!unified) markAgentStateStart();
          break;
        case 'agent.logout':
          set({ state: 'logged_out', pauseReason: '', activity: null });
          clearAgentStateStart();
          break;
        case 'agent.paused':
          set({ state: 'paused', pauseReason: textOf(data.reason) || textOf(data.pause_reason) });
          if (!unified) markAgentStateStart();
          break;
        default:
          break;
      }
    },

    setAutoLoggedOut: (flag) => set({ autoLoggedOut: flag }),
    clearError: () => set({ error: '' }),
    reset: () => set(agentInitialFields()),
  };
});

/**
 * The agent's queue state as the header and the navigation read it. This is the least form: it follows the
 * hub's agent events for the signed-in user's own agent number and runs the four queue actions; loading the
 * agent's profile, the profile's queues and the automatic logout come with the agent workspace.
 */
import { create } from 'zustand';
import { useSessionStore } from '../session/sessionStore';
import { HttpError, type RestEnvelope } from '../session/apiClient';
import { serverTimeToLocalIso } from '../realtime/serverClock';
import { usePhoneStore } from '../phone/engine/phoneStore';
import { agentApi } from './agentApi';

export type AgentQueueState =
  'unknown' | 'loading' | 'available' | 'paused' | 'logged_out' | 'no_agent' | 'error';
export type AgentActivity = 'available' | 'ringing' | 'in_call' | 'paused';

export const AGENT_ACTIVITIES: readonly AgentActivity[] = ['available', 'ringing', 'in_call', 'paused'];

export interface PauseReason {
  code: string;
  name: string;
}

export interface AgentFields {
  state: AgentQueueState;
  activity: AgentActivity | null;
  /** The server has reported this agent's state in the unified form. */
  unified: boolean;
  pauseReason: string;
  queues: unknown[];
  chatQueues: unknown[];
  chatsActive: number;
  chatsCapacity: number;
  pauseReasons: PauseReason[];
  actionLoading: boolean;
  error: string;
}

export interface AgentState extends AgentFields {
  login(): Promise<boolean>;
  logout(): Promise<boolean>;
  pause(reason: PauseReason): Promise<boolean>;
  unpause(): Promise<boolean>;
  applyEvent(event: string, data: unknown): void;
  reset(): void;
}

export function agentInitialFields(): AgentFields {
  return {
    state: 'unknown',
    activity: null,
    unified: false,
    pauseReason: '',
    queues: [],
    chatQueues: [],
    chatsActive: 0,
    chatsCapacity: 0,
    pauseReasons: [],
    actionLoading: false,
    error: '',
  };
}

export function toAgentActivity(value: unknown): AgentActivity | null {
  return AGENT_ACTIVITIES.includes(value as AgentActivity) ? (value as AgentActivity) : null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The start of the current state: a server time moved onto the local clock, else now. */
function markStart(serverTime?: unknown): void {
  const local = serverTime === undefined ? null : serverTimeToLocalIso(serverTime);
  useSessionStore.getState().setAgentStateStartedAt(local ?? new Date().toISOString());
}

function clearStart(): void {
  useSessionStore.getState().setAgentStateStartedAt(null);
}

function ownAgentNumber(): string {
  const n = useSessionStore.getState().agentNumber;
  return n == null ? '' : String(n);
}

function refusal(answer: RestEnvelope, fallback: string): string {
  return answer.error?.message || fallback;
}

function failure(error: unknown, fallback: string): string {
  if (error instanceof HttpError && error.error?.message) return error.error.message;
  return fallback;
}

export const useAgentStore = create<AgentState>()((set, get) => {
  /** Runs one queue request with the loading flag; the caller's `accepted` applies the new state. */
  const act = async (
    request: () => Promise<RestEnvelope>,
    accepted: () => void,
    refusedText: string,
    failedText: (error: unknown) => string,
  ): Promise<boolean> => {
    set({ actionLoading: true, error: '' });
    try {
      const answer = await request();
      if (!answer?.success) {
        set({ error: refusal(answer ?? { success: false }, refusedText) });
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

  return {
    ...agentInitialFields(),

    login: async () => {
      const { queues, chatQueues } = get();
      const chatOnly = queues.length === 0 && chatQueues.length > 0;
      if (!chatOnly && !usePhoneStore.getState().registered) {
        set({ error: 'Ramal SIP não conectado. Aguarde a conexão antes de entrar na fila.' });
        return false;
      }
      return act(
        agentApi.login,
        () => {
          useSessionStore.getState().setAgentSessionActive(true);
          set({ state: 'available', pauseReason: '', activity: get().unified ? 'available' : null });
          markStart();
        },
        'Falha ao entrar na fila',
        (e) => failure(e, e instanceof Error && e.message ? e.message : 'Erro inesperado'),
      );
    },

    logout: () =>
      act(
        agentApi.logout,
        () => {
          useSessionStore.getState().setAgentSessionActive(false);
          set({ state: 'logged_out', pauseReason: '', activity: null });
          clearStart();
        },
        'Falha ao sair da fila',
        (e) => (e instanceof Error && e.message ? e.message : 'Erro inesperado'),
      ),

    pause: (reason) =>
      act(
        () => agentApi.pause(reason.code),
        () => {
          set({ state: 'paused', pauseReason: reason.name, activity: get().unified ? 'paused' : null });
          markStart();
        },
        'Falha ao pausar',
        () => 'Erro ao conectar com o servidor',
      ),

    unpause: () =>
      act(
        agentApi.unpause,
        () => {
          set({ state: 'available', pauseReason: '', activity: get().unified ? 'available' : null });
          markStart();
        },
        'Falha ao retomar',
        () => 'Erro ao conectar com o servidor',
      ),

    applyEvent: (event, data) => {
      const own = ownAgentNumber();
      if (!own || !isRecord(data)) return;

      if (event === 'agent.state.changed' || event === 'agent.login.snapshot') {
        const records =
          event === 'agent.login.snapshot' ? (Array.isArray(data.logins) ? data.logins : []) : [data];
        const record = records.find(
          (r): r is Record<string, unknown> => isRecord(r) && String(r.agent_number) === own,
        );
        if (!record) return;
        if (record.state === 'logged_out') {
          set({ state: 'logged_out', pauseReason: '', activity: null, unified: true });
          clearStart();
          return;
        }
        const activity = toAgentActivity(record.state);
        if (!activity) return;
        const reason = record.pause_reason == null ? '' : String(record.pause_reason);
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
        markStart(typeof record.state_since === 'string' ? record.state_since : undefined);
        return;
      }

      const named = data.agent_number ?? data.agent;
      if (named != null && String(named) !== own) return;
      const { unified } = get();
      switch (event) {
        case 'agent.login':
        case 'agent.unpaused':
          set({ state: 'available', pauseReason: '' });
          if (!unified) markStart();
          break;
        case 'agent.logout':
          set({ state: 'logged_out', pauseReason: '', activity: null });
          clearStart();
          break;
        case 'agent.paused': {
          const reason = data.reason ?? data.pause_reason;
          set({ state: 'paused', pauseReason: reason == null ? '' : String(reason) });
          if (!unified) markStart();
          break;
        }
        default:
          break;
      }
    },

    reset: () => set(agentInitialFields()),
  };
});

/**
 * One periodic request of the dashboards. At most one request runs at a time: a tick while one is in flight
 * is skipped. A forced load still runs, and whichever answer arrives, one older than the answer already
 * applied is dropped, so a slow old answer can never overwrite newer figures.
 */
import type { RestEnvelope } from '../../session/apiClient';

export interface PollPlan<T> {
  call: () => Promise<RestEnvelope<T>>;
  periodMs: number;
  /** A successful envelope with data. */
  apply: (data: T, envelope: RestEnvelope<T>) => void;
  /** A failed request; return true to stop the poll. */
  fail: (error: unknown) => boolean;
}

export interface Poll {
  /** Loads at once and counts the period anew from now. */
  restart(): void;
  /** One extra load, even while another is in flight. */
  force(): void;
  stop(): void;
  readonly stopped: boolean;
}

export function startPoll<T>(ask: PollPlan<T>): Poll {
  let stopped = false;
  let inFlight = 0;
  let issued = 0;
  let applied = 0;
  let timer: ReturnType<typeof setInterval> | null = null;

  const load = async (forced: boolean) => {
    if (stopped || (inFlight > 0 && !forced)) return;
    const seq = ++issued;
    inFlight += 1;
    try {
      const answer = await ask.call();
      if (stopped || seq < applied) return;
      if (answer?.success && answer.data !== undefined && answer.data !== null) {
        applied = seq;
        ask.apply(answer.data, answer);
      }
    } catch (e) {
      if (stopped || seq < applied) return;
      if (ask.fail(e)) poll.stop();
    } finally {
      inFlight -= 1;
    }
  };

  const arm = () => {
    if (timer) clearInterval(timer);
    timer = setInterval(() => void load(false), ask.periodMs);
  };

  const poll: Poll = {
    restart: () => {
      if (stopped) return;
      arm();
      void load(true);
    },
    force: () => void load(true),
    stop: () => {
      stopped = true;
      if (timer) clearInterval(timer);
      timer = null;
    },
    get stopped() {
      return stopped;
    },
  };
  arm();
  void load(false);
  return poll;
}

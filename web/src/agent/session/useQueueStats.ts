import { useEffect, useState } from 'react';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { isRecord } from './agentRecords';
import { parseQueueStats, queueStatsMemo, type QueueStatsMap } from './liveState';

const QUEUE_STATS_EVENTS = ['queue.stats'];

/** The live statistics of every queue while the hub is connected; null until the first event. */
export function useQueueStats(): QueueStatsMap | null {
  const { connected, subscribe, unsubscribe, on, off } = useCoordination();
  const [stats, setStats] = useState<QueueStatsMap | null>(() => queueStatsMemo.read());

  useEffect(() => {
    if (!connected) return undefined;
    const listener = (payload: HubEventPayload) => {
      if (!isRecord(payload.data) || !isRecord(payload.data.queues)) return;
      const next = parseQueueStats(payload.data.queues);
      queueStatsMemo.write(next);
      setStats(next);
    };
    on('queue.stats', listener);
    subscribe(QUEUE_STATS_EVENTS);
    return () => {
      off('queue.stats', listener);
      unsubscribe(QUEUE_STATS_EVENTS);
    };
  }, [connected, subscribe, unsubscribe, on, off]);

  return stats;
}

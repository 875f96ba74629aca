// The supervisor's scope as data: the queues, pause reasons, chat queues and bot flows that the supervisor
// side hands out and the reports' historical records are made of. It imports no route module, so the
// records can be seeded from it without loading the routes that in turn read the records.
import { PAUSE_REASONS } from './agentDesk.mjs';

// The supervisor's call queues: the agents' desk serves them live and the historical records the reports
// answer from carry the same numbers, so one queue is one entry of the scope for the dashboards and the
// reports alike. A queue the desk does not hold (a reset desk, a test) is still listed from here.
export const SUPERVISOR_QUEUES = [
  { queue_number: '8001', queue_name: 'Suporte' },
  { queue_number: '8002', queue_name: 'Vendas' },
  { queue_number: '8003', queue_name: 'Retenção' },
];

export const SUPERVISOR_PAUSE_REASONS = PAUSE_REASONS;

// The chat queues and bot flows the supervisor watches.
export const SUPERVISOR_CHAT_QUEUES = [
  { queue_id: 7, queue_name: 'Atendimento WhatsApp' },
  { queue_id: 8, queue_name: 'Retenção Chat' },
];

export const SUPERVISOR_BOTS = [
  { flow_id: 11, flow_name: 'Triagem' },
  { flow_id: 12, flow_name: 'Segunda via' },
];

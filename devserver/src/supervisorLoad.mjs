// The supervisor's load mode: a crowd of synthetic agents and queues on the agents' desk, driven every period
// like a busy contact centre (callers arrive, wait, give up; agents ring, talk, pause and come back). Every
// move goes through the desk and out on the hub as the real feed reports it, so the dashboards see load, not
// canned frames. Off unless the server is started with it or a control call turns it on.
import { HttpError, ok } from './http.mjs';
import { publishAgent } from './agentDesk.mjs';

const DEFAULT_PERIOD_MS = 1000;
const MAX_AGENTS = 2000;
const MAX_QUEUES = 200;
// Finished calls kept for the day's figures; older ones go, so a server left under load stays bounded.
const MAX_FINISHED_CALLS = 20_000;

// A call's mean talk in periods, and the share of agents the arrivals keep busy.
const MEAN_TALK_TICKS = 30;
const BUSY_SHARE = 0.9;
const ANSWER_P = 0.85;
const ABANDON_P = 0.03;
const PAUSE_P = 0.008;
const UNPAUSE_P = 0.06;

const FIRST_NAMES = [
  'Lucas', 'Mariana', 'Pedro', 'Camila', 'João', 'Larissa', 'Thiago', 'Bruna', 'Felipe', 'Aline',
  'Rodrigo', 'Patrícia', 'André', 'Juliana', 'Diego', 'Vanessa', 'Eduardo', 'Renata', 'Leonardo', 'Tatiane',
];
const LAST_NAMES = ['Almeida', 'Barbosa', 'Cardoso', 'Duarte', 'Esteves', 'Freitas', 'Gomes', 'Honório', 'Ibrahim', 'Justo'];
const CALLER_NAMES = ['', '', 'Cliente', 'Maria S.', 'José P.', 'Empresa Alfa', 'Loja Centro', ''];

/** A small seeded generator, so one seed replays the same day. */
function generator(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function poisson(rnd, mean) {
  const limit = Math.exp(-mean);
  let k = 0;
  let p = rnd();
  while (p > limit) {
    k += 1;
    p *= rnd();
  }
  return k;
}

const count = (value, max) => {
  const n = Math.round(Number(value));
  return Number.isFinite(n) ? Math.min(max, Math.max(0, n)) : 0;
};

/** `agents`, `queues`, `period_ms`, `seed` from a control body or the server's options; null when off. */
export function loadConfig(raw) {
  if (!raw || typeof raw !== 'object') return null;
  const agents = count(raw.agents, MAX_AGENTS);
  const queues = count(raw.queues, MAX_QUEUES);
  if (agents === 0 || queues === 0) return null;
  const period = Number(raw.period_ms ?? raw.periodMs);
  return {
    agents,
    queues,
    periodMs: Number.isFinite(period) && period >= 0 ? Math.round(period) : DEFAULT_PERIOD_MS,
    seed: Number.isFinite(Number(raw.seed)) ? Number(raw.seed) : 38,
  };
}

export function addSupervisorLoad({ state, hub, control, desk, initial }) {
  const startConfig = loadConfig(initial);
  let run = null; // { config, rnd, agents: [agent], queues: [queue numbers], calls: Set<call id>, finished: [], ticks, timer }

  const queueNumber = (j) => String(9001 + j);
  const agentNumber = (i) => String(5001 + i);

  const nameOf = (i) => {
    const base = `${FIRST_NAMES[i % FIRST_NAMES.length]} ${LAST_NAMES[Math.floor(i / FIRST_NAMES.length) % LAST_NAMES.length]}`;
    const round = Math.floor(i / (FIRST_NAMES.length * LAST_NAMES.length));
    return round ? `${base} ${round + 1}` : base;
  };

  const publishQueues = () => {
    hub.emit({ event: 'queue.stats', data: desk.statsPayload() });
    desk.changed({ kind: 'queues' });
  };

  const iso = (ms) => new Date(ms).toISOString();

  function start(config) {
    stop();
    const rnd = generator(config.seed);
    const now = desk.clock();
    const queues = [];
    for (let j = 0; j < config.queues; j += 1) {
      const number = queueNumber(j);
      const name = `Fila ${String(j + 1).padStart(2, '0')}`;
      desk.queues.set(number, {
        queue_number: number,
        queue_name: name,
        stats: { total: 0, answered: 0, abandoned: 0, waitSum: 0, serviceSum: 0, abandonWaitSum: 0, served: 0 },
      });
      queues.push(number);
    }
    const agents = [];
    for (let i = 0; i < config.agents; i += 1) {
      const own = [queues[i % queues.length]];
      const second = queues[(i * 7 + 3) % queues.length];
      if (!own.includes(second)) own.push(second);
      const loggedAt = now - Math.round((20 + rnd() * 300) * 60_000);
      const agent = {
        agent_number: agentNumber(i),
        name: nameOf(i),
        extension_number: String(6001 + i),
        queues: own,
        chat_queues: [],
        legacy: false,
        tandu_realtime: false,
        state: 'available',
        paused: false,
        pause_reason: '',
        state_since: iso(now - Math.round(rnd() * 600_000)),
        paused_at: null,
        logged_in_at: iso(loggedAt),
        chats_active: 0,
        chats_capacity: 0,
        call: null,
        pauses: [],
        synthetic: true,
      };
      desk.agents.set(agent.agent_number, agent);
      agents.push(agent);
    }
    run = { config, rnd, agents, queues, calls: new Set(), finished: [], ticks: 0, timer: null };
    // The day is already under way: most agents talk, a few pause, so the first period looks like the rest.
    for (const agent of agents) {
      const roll = rnd();
      if (roll < BUSY_SHARE) {
        const c = desk.enqueue({ queue_number: agent.queues[0], caller_id: callerId(), caller_name: callerName() });
        run.calls.add(c.id);
        offer(c, agent);
        answer(c);
        // Answered a while ago after a short wait; the wait and the talk so far count as they would have.
        const talkMs = Math.round(rnd() * 2 * MEAN_TALK_TICKS * 1000);
        const waitMs = Math.round((3 + rnd() * 30) * 1000);
        c.answered_at = now - talkMs;
        c.joined_at = c.answered_at - waitMs;
        desk.queues.get(c.queue_number).stats.waitSum += Math.round(waitMs / 1000);
        agent.state_since = iso(c.answered_at);
      } else if (roll < BUSY_SHARE + 0.08) {
        desk.pause(agent, desk.pauseReasons[Math.floor(rnd() * desk.pauseReasons.length)]?.code);
      }
    }
    for (const agent of agents) publishAgent(hub, desk, agent, null);
    publishQueues();
    if (config.periodMs > 0) {
      run.timer = setInterval(tick, config.periodMs);
      run.timer.unref?.();
    }
    state.log(`carga: ${config.agents} agentes e ${config.queues} filas sintéticos, a cada ${config.periodMs} ms`);
  }

  /** Takes the crowd off the desk; the feed hears each agent leave. */
  function stop() {
    if (!run) return;
    clearInterval(run.timer);
    const gone = run;
    run = null;
    for (const id of [...gone.calls, ...gone.finished]) desk.calls.delete(id);
    for (const agent of gone.agents) {
      if (desk.agents.get(agent.agent_number) !== agent) continue;
      desk.logout(agent);
      publishAgent(hub, desk, agent, null);
      desk.agents.delete(agent.agent_number);
    }
    for (const number of gone.queues) desk.queues.delete(number);
    publishQueues();
  }

  const callerId = () => `119${String(Math.floor(run.rnd() * 1e8)).padStart(8, '0')}`;
  const callerName = () => CALLER_NAMES[Math.floor(run.rnd() * CALLER_NAMES.length)];

  function offer(c, agent) {
    c.state = 'offered';
    c.agent_number = agent.agent_number;
    desk.setState(agent, 'ringing', { call: c.id });
  }

  function answer(c) {
    const agent = desk.agent(c.agent_number);
    const q = desk.queues.get(c.queue_number);
    c.state = 'in_service';
    c.answered_at = desk.clock();
    q.stats.answered += 1;
    q.stats.waitSum += Math.round((c.answered_at - c.joined_at) / 1000);
    desk.setState(agent, 'in_call', { call: c.id });
  }

  function finish(c) {
    run.calls.delete(c.id);
    run.finished.push(c.id);
    while (run.finished.length > MAX_FINISHED_CALLS) desk.calls.delete(run.finished.shift());
  }

  function hangup(c) {
    const q = desk.queues.get(c.queue_number);
    c.state = 'ended';
    q.stats.served += 1;
    q.stats.serviceSum += Math.round((desk.clock() - c.answered_at) / 1000);
    desk.settle(desk.agent(c.agent_number));
    finish(c);
  }

  function abandon(c) {
    const q = desk.queues.get(c.queue_number);
    const ringing = c.state === 'offered' ? desk.agent(c.agent_number) : null;
    c.state = 'abandoned';
    q.stats.abandoned += 1;
    q.stats.abandonWaitSum += Math.round((desk.clock() - c.joined_at) / 1000);
    if (ringing) desk.settle(ringing);
    finish(c);
  }

  /** One period of the day; returns the agents it moved. */
  function tick() {
    if (!run) return [];
    const { rnd, config } = run;
    run.ticks += 1;
    const moved = new Set();
    const calls = [...run.calls].map((id) => desk.calls.get(id)).filter(Boolean);
    for (const c of calls) {
      if (c.state === 'in_service') {
        if (rnd() < 1 / MEAN_TALK_TICKS) {
          moved.add(c.agent_number);
          hangup(c);
        }
      } else if (c.state === 'offered') {
        moved.add(c.agent_number);
        if (rnd() < ABANDON_P) abandon(c);
        else if (rnd() < ANSWER_P) answer(c);
        else moved.delete(c.agent_number);
      } else if (c.state === 'waiting' && rnd() < ABANDON_P) abandon(c);
    }
    for (const agent of run.agents) {
      if (moved.has(agent.agent_number)) continue;
      if (agent.state === 'available' && rnd() < PAUSE_P) {
        desk.pause(agent, desk.pauseReasons[Math.floor(rnd() * desk.pauseReasons.length)]?.code);
        moved.add(agent.agent_number);
      } else if (agent.state === 'paused' && rnd() < UNPAUSE_P) {
        desk.unpause(agent);
        moved.add(agent.agent_number);
      }
    }
    const perQueue = (config.agents * BUSY_SHARE) / MEAN_TALK_TICKS / config.queues;
    for (const number of run.queues) {
      for (let k = poisson(rnd, perQueue); k > 0; k -= 1) {
        run.calls.add(desk.enqueue({ queue_number: number, caller_id: callerId(), caller_name: callerName() }).id);
      }
    }
    // The longest waiting caller goes to a free agent of its queue, queue by queue.
    const free = run.agents.filter((a) => a.state === 'available' && !moved.has(a.agent_number));
    const waiting = [...run.calls]
      .map((id) => desk.calls.get(id))
      .filter((c) => c && c.state === 'waiting')
      .sort((a, b) => a.joined_at - b.joined_at);
    for (const c of waiting) {
      const i = free.findIndex((a) => a.queues.includes(c.queue_number));
      if (i < 0) continue;
      const [agent] = free.splice(i, 1);
      offer(c, agent);
      moved.add(agent.agent_number);
    }
    const agents = [...moved].map((n) => desk.agent(n)).filter(Boolean);
    hub.batch(() => {
      for (const agent of agents) publishAgent(hub, desk, agent, null);
      publishQueues();
    });
    return agents;
  }

  state.onReset(() => {
    // The desk has just been seeded afresh: the crowd is gone from it already.
    if (run) clearInterval(run.timer);
    run = null;
    if (startConfig) start(startConfig);
  });

  const describe = () =>
    run
      ? {
          running: true,
          agents: run.config.agents,
          queues: run.config.queues,
          period_ms: run.config.periodMs,
          seed: run.config.seed,
          ticks: run.ticks,
          calls: run.calls.size,
          agent_numbers: [run.agents[0].agent_number, run.agents[run.agents.length - 1].agent_number],
          queue_numbers: [run.queues[0], run.queues[run.queues.length - 1]],
        }
      : { running: false };

  control.add('GET', '/supervisor/load', ({ res }) => ok(res, describe()));

  // {agents, queues, period_ms (0: only by /tick), seed}; agents or queues 0 (or absent) stops it.
  control.add('POST', '/supervisor/load', ({ res, body }) => {
    if (body.agents != null && !Number.isFinite(Number(body.agents))) throw new HttpError(400, 'VALIDATION_ERROR', 'agents must be a number');
    if (body.queues != null && !Number.isFinite(Number(body.queues))) throw new HttpError(400, 'VALIDATION_ERROR', 'queues must be a number');
    const config = loadConfig(body);
    if (config) start(config);
    else stop();
    ok(res, describe());
  });

  control.add('POST', '/supervisor/load/tick', ({ res }) => {
    if (!run) throw new HttpError(409, 'LOAD_OFF', 'The load mode is off');
    const moved = tick();
    ok(res, { ...describe(), moved: moved.map((a) => a.agent_number) });
  });

  if (startConfig) start(startConfig);
}

// The filter groups of each report type: their chips, built from the scope and the server's option lists,
// and how a new choice is written back into the draft. Pure, so the section only draws what this decides.
import {
  CHAT_CHANNEL_OPTIONS,
  QUESTION_KIND_LABELS,
  labelOf,
  type OptionList,
} from '../../supervisor/data/labels';
import type {
  ScopeAgent,
  ScopeBot,
  ScopeChatQueue,
  ScopeQueue,
} from '../../supervisor/data/supervisorScopeStore';
import type { ReportDefinition } from '../model/definition';
import { CALL_DIRECTION_OPTIONS, CALL_RESULT_OPTIONS, SURVEY_CHANNEL_OPTIONS } from '../model/labels';

export interface TanduOptionItem {
  number: string;
  name: string;
}

export interface TanduOptionLists {
  queues?: TanduOptionItem[];
  ring_groups?: TanduOptionItem[];
  extensions?: TanduOptionItem[];
  agents?: TanduOptionItem[];
}

export interface SurveyQuestionOption {
  question_key: string;
  question: string;
  kind: string;
}

export interface SurveyOptionLists {
  questions: SurveyQuestionOption[];
  surveys: { flow_id: number; name: string }[];
}

export interface FilterSources {
  queues: ScopeQueue[];
  agents: ScopeAgent[];
  reasons: string[];
  chatQueues: ScopeChatQueue[];
  bots: ScopeBot[];
  tanduOptions: TanduOptionLists | null | undefined;
  surveyOptions: SurveyOptionLists | null | undefined;
}

export interface FilterGroup {
  kind: 'chips';
  id: string;
  label: string;
  all: string;
  options: OptionList;
  selected: string[];
  /** The edit step for a new list of chosen chip values. */
  write: (d: ReportDefinition, values: string[]) => void;
}

export interface FilterHint {
  kind: 'hint';
  id: string;
  text: string;
}

export type FilterItem = FilterGroup | FilterHint;

/** Ids the server can match: whole numbers above 0; anything else is shown but never stored. */
export function positiveIds(values: readonly string[]): number[] {
  const out: number[] = [];
  for (const v of values) {
    if (!/^\d+$/.test(v)) continue;
    const n = Number(v);
    if (Number.isSafeInteger(n) && n > 0) out.push(n);
  }
  return out;
}

/** The chosen values no option carries, each shown as the given text. */
function withChosen(options: OptionList, chosen: readonly string[], text = (v: string) => v): OptionList {
  const known = new Set(options.map(([v]) => v));
  return [...options, ...chosen.filter((v) => !known.has(v)).map((v): [string, string] => [v, text(v)])];
}

function tanduOptions(items: TanduOptionItem[] | undefined, chosen: string[]): OptionList {
  const base: OptionList = (items ?? []).map((x) => [
    x.number,
    x.name ? `${x.number} - ${x.name}` : x.number,
  ]);
  return withChosen(base, chosen);
}

const agentOption = (a: ScopeAgent): [string, string] => [a.agent_number, a.name || a.agent_number];
const queueOption = (q: ScopeQueue): [string, string] => [q.queue_number, q.queue_name || q.queue_number];
const chatQueueText = (q: ScopeChatQueue) => q.queue_name || `Fila ${q.queue_id}`;

/** Agents of the chosen queues, plus those already chosen; every agent while no queue is chosen. */
function narrowedAgents(
  agents: ScopeAgent[],
  queues: readonly string[],
  chatQueues: readonly number[],
  chosen: readonly string[],
): ScopeAgent[] {
  if (queues.length === 0 && chatQueues.length === 0) return agents;
  return agents.filter(
    (a) =>
      chosen.includes(a.agent_number) ||
      (a.queues ?? []).some((q) => queues.includes(q)) ||
      (a.chat_queues ?? []).some((q) => chatQueues.includes(q)),
  );
}

function chips(
  id: string,
  label: string,
  all: string,
  options: OptionList,
  selected: string[],
  write: FilterGroup['write'],
): FilterGroup {
  return { kind: 'chips', id, label, all, options, selected, write };
}

function queuesGroup(s: FilterSources, d: ReportDefinition): FilterGroup {
  return chips('queues', 'Filas', 'Todas as filas', s.queues.map(queueOption), d.queues, (x, v) => {
    x.queues = v;
  });
}

function agentsGroup(s: FilterSources, d: ReportDefinition): FilterGroup {
  const offered = narrowedAgents(s.agents, d.queues, [], d.agents);
  return chips('agents', 'Agentes', 'Todos os agentes', offered.map(agentOption), d.agents, (x, v) => {
    x.agents = v;
  });
}

function tanduGroups(s: FilterSources, d: ReportDefinition): FilterItem[] {
  const t = s.tanduOptions ?? {};
  const items: FilterItem[] = [
    { kind: 'hint', id: 'tandu-hint', text: 'Os filtros só restringem as chamadas analisadas que você vê.' },
  ];
  const lists: [
    string,
    string,
    string,
    keyof TanduOptionLists,
    'queues' | 'ringGroups' | 'extensions' | 'agents',
  ][] = [
    ['queues', 'Filas', 'Todas as filas', 'queues', 'queues'],
    ['ring-groups', 'Grupos de toque', 'Todos os grupos', 'ring_groups', 'ringGroups'],
    ['extensions', 'Ramais', 'Todos os ramais', 'extensions', 'extensions'],
    ['agents', 'Agentes', 'Todos os agentes', 'agents', 'agents'],
  ];
  for (const [id, label, all, source, member] of lists) {
    const options = tanduOptions(t[source], d[member]);
    if (options.length === 0) continue;
    items.push(
      chips(id, label, all, options, d[member], (x, v) => {
        x[member] = v;
      }),
    );
  }
  items.push(
    chips('directions', 'Tipo de chamada', 'Todos os tipos', CALL_DIRECTION_OPTIONS, d.directions, (x, v) => {
      x.directions = v;
    }),
  );
  return items;
}

function chatGroups(s: FilterSources, d: ReportDefinition): FilterItem[] {
  const serving = s.agents.filter((a) => (a.chat_queues ?? []).length > 0);
  const agents = serving.length > 0 ? serving : s.agents;
  return [
    chips(
      'chat-queues',
      'Filas de chat',
      'Todas as filas de chat',
      s.chatQueues.map((q) => [String(q.queue_id), chatQueueText(q)]),
      d.chatQueues.map(String),
      (x, v) => {
        x.chatQueues = positiveIds(v);
      },
    ),
    chips('agents', 'Agentes', 'Todos os agentes', agents.map(agentOption), d.agents, (x, v) => {
      x.agents = v;
    }),
    channelsGroup(d, 'Canais', CHAT_CHANNEL_OPTIONS),
  ];
}

function channelsGroup(d: ReportDefinition, label: string, options: OptionList): FilterGroup {
  return chips('channels', label, 'Todos os canais', options, d.channels, (x, v) => {
    x.channels = v;
  });
}

function botGroups(s: FilterSources, d: ReportDefinition): FilterItem[] {
  return [
    chips(
      'bots',
      'Bots',
      'Todos os bots',
      s.bots.map((b) => [String(b.flow_id), b.flow_name || `Bot ${b.flow_id}`]),
      d.bots.map(String),
      (x, v) => {
        x.bots = positiveIds(v);
      },
    ),
    channelsGroup(d, 'Canais', CHAT_CHANNEL_OPTIONS),
  ];
}

/** The one queue group of a survey report holds voice ("v:") and chat ("c:") queues side by side. */
export function surveyQueueValues(d: Pick<ReportDefinition, 'queues' | 'chatQueues'>): string[] {
  return [...d.queues.map((q) => `v:${q}`), ...d.chatQueues.map((q) => `c:${q}`)];
}

export function writeSurveyQueues(d: ReportDefinition, values: readonly string[]): void {
  d.queues = values.filter((v) => v.startsWith('v:')).map((v) => v.slice(2));
  d.chatQueues = positiveIds(values.filter((v) => v.startsWith('c:')).map((v) => v.slice(2)));
}

function surveyGroups(s: FilterSources, d: ReportDefinition): FilterItem[] {
  const queueOptions: OptionList = [
    ...s.queues.map((q): [string, string] => [`v:${q.queue_number}`, q.queue_name || q.queue_number]),
    ...s.chatQueues.map((q): [string, string] => [`c:${q.queue_id}`, `${chatQueueText(q)} (chat)`]),
  ];
  const agents = narrowedAgents(s.agents, d.queues, d.chatQueues, d.agents);
  const items: FilterItem[] = [
    chips('queues', 'Filas', 'Todas as filas', queueOptions, surveyQueueValues(d), writeSurveyQueues),
    chips('agents', 'Agentes', 'Todos os agentes', agents.map(agentOption), d.agents, (x, v) => {
      x.agents = v;
    }),
    channelsGroup(d, 'Canal', SURVEY_CHANNEL_OPTIONS),
  ];
  const lists = s.surveyOptions;
  const surveyText = (id: string) => `Pesquisa ${id}`;
  const surveys = withChosen(
    (lists?.surveys ?? []).map((x) => [String(x.flow_id), x.name || surveyText(String(x.flow_id))]),
    d.surveys.map(String),
    surveyText,
  );
  if (surveys.length > 0) {
    items.push(
      chips('surveys', 'Pesquisas', 'Todas as pesquisas', surveys, d.surveys.map(String), (x, v) => {
        x.surveys = positiveIds(v);
      }),
    );
  }
  const seen = new Set<string>();
  const questionOptions: OptionList = [];
  for (const q of lists?.questions ?? []) {
    if (seen.has(q.question_key)) continue;
    seen.add(q.question_key);
    const kind = labelOf(QUESTION_KIND_LABELS, q.kind) ?? q.kind;
    questionOptions.push([q.question_key, `${q.question || q.question_key} · ${kind}`]);
  }
  const questions = withChosen(questionOptions, d.questions);
  if (questions.length > 0) {
    items.push(
      chips('questions', 'Perguntas', 'Todas as perguntas', questions, d.questions, (x, v) => {
        x.questions = v;
      }),
    );
  }
  if (!lists)
    items.push({ kind: 'hint', id: 'survey-loading', text: 'Carregando as pesquisas e as perguntas…' });
  return items;
}

export function filterGroups(s: FilterSources, d: ReportDefinition): FilterItem[] {
  switch (d.type) {
    case 'tandu':
      return tanduGroups(s, d);
    case 'chats':
      return chatGroups(s, d);
    case 'bots':
      return botGroups(s, d);
    case 'surveys':
      return surveyGroups(s, d);
    case 'queues':
      return [queuesGroup(s, d)];
    default: {
      const items: FilterItem[] = [queuesGroup(s, d), agentsGroup(s, d)];
      if (d.type === 'calls') {
        items.push(
          chips('results', 'Resultado', 'Todos os resultados', CALL_RESULT_OPTIONS, d.results, (x, v) => {
            x.results = v;
          }),
        );
      }
      if (d.type === 'pauses') {
        items.push(
          chips(
            'reasons',
            'Motivo',
            'Todos os motivos',
            withChosen(
              s.reasons.map((r) => [r, r]),
              d.reasons,
            ),
            d.reasons,
            (x, v) => {
              x.reasons = v;
            },
          ),
        );
      }
      return items;
    }
  }
}

/** The next chosen list after a click on one chip: off when chosen, appended at the end when not. */
export function toggleChip(selected: readonly string[], value: string): string[] {
  return selected.includes(value) ? selected.filter((v) => v !== value) : [...selected, value];
}

// The field catalogue: every type's columns plus, for computed columns, a formula that turns one of the
// user's own result rows into a worked example of the computation.
import {
  formatCount,
  formatDurationOrDash,
  formatPercent,
  formatSigned,
  type SlaSettings,
} from '../../supervisor/data/formatters';
import { waitBandLabels } from '../../supervisor/data/labels';
import {
  ADHERENCE_FIELDS,
  AGENT_FIELDS,
  BLOCKED_CALL_FIELDS,
  BOT_FIELDS,
  CALL_FIELDS,
  CHAT_FIELDS,
  DEFAULT_WAIT_BANDS,
  PAUSE_FIELDS,
  SURVEY_FIELDS,
  TANDU_FIELDS,
  queueFields,
} from './catalogFields';
import { rowKeyText, type KeyColumn, type ReportField, type ReportType, type ResultRow } from './types';

export { DEFAULT_WAIT_BANDS, WAIT_BAND_FIELDS, SURVEY_SKIP_REASONS, bandLimitText } from './catalogFields';

export interface FieldFormula {
  deps: string[];
  text: (row: ResultRow) => string;
}

export interface ReportCatalog {
  fields: Record<ReportType, ReportField[]>;
  formulas: Record<ReportType, Record<string, FieldFormula>>;
}

export interface CatalogInput {
  sla?: SlaSettings | null;
  bands?: unknown;
}

export function readNumber(row: ResultRow | null | undefined, key: string): number {
  const v = row ? row[key] : undefined;
  return typeof v === 'number' && Number.isFinite(v) ? v : NaN;
}

export function allFinite(values: number[]): boolean {
  return values.every((v) => Number.isFinite(v));
}

export function ratioText(a: string, b: string, c: string): string {
  return `${a} ÷ ${b} = ${c}`;
}

export function talkEndedText(row: ResultRow): string {
  const ended = readNumber(row, 'talk_ended');
  const answered = readNumber(row, 'answered');
  return `${formatCount(ended)} ${ended === answered ? 'atendidas' : 'atendidas já encerradas'}`;
}

const n = readNumber;
const cnt = formatCount;
const dur = formatDurationOrDash;
const pct = formatPercent;

/** A formula that needs its own field (and the named members) to be finite numbers. */
function needs(keys: string[], build: (row: ResultRow) => string): (row: ResultRow) => string {
  return (row) => (allFinite(keys.map((k) => n(row, k))) ? build(row) : '');
}

/** The ratio formulas of the chat, bot and survey lists: numerator, denominator with its words, result. */
function ratio(
  field: string,
  deps: string[],
  num: (row: ResultRow) => string,
  den: (row: ResultRow) => number,
  words: string,
  result: (v: number) => string,
  extra: (row: ResultRow) => boolean = () => true,
): FieldFormula {
  return {
    deps,
    text: (row) =>
      Number.isFinite(n(row, field)) && extra(row)
        ? ratioText(num(row), `${cnt(den(row))}${words}`, result(n(row, field)))
        : '',
  };
}

function queueFormulas(standard: boolean): Record<string, FieldFormula> {
  return {
    received: {
      deps: ['answered', 'abandoned', 'timeout', 'exit_key', 'exit_empty'],
      text: needs(['received', 'answered', 'abandoned', 'timeout', 'exit_key', 'exit_empty'], (row) => {
        const parts: [string, string][] = [
          ['answered', 'atendidas'],
          ['abandoned', 'abandonadas'],
          ['timeout', 'por tempo esgotado'],
          ['exit_key', 'por tecla'],
          ['exit_empty', 'sem agentes'],
        ];
        const texts = parts.map(([k, words]) => `${cnt(n(row, k))} ${words}`);
        const rest = n(row, 'received') - parts.reduce((sum, [k]) => sum + n(row, k), 0);
        if (rest > 0) texts.push(`${cnt(rest)} ainda esperando`);
        return `${texts.join(' + ')} = ${cnt(n(row, 'received'))}`;
      }),
    },
    answered_pct: {
      deps: ['answered', 'received'],
      text: needs(['answered_pct'], (row) =>
        ratioText(cnt(n(row, 'answered')), cnt(n(row, 'received')), pct(n(row, 'answered_pct'))),
      ),
    },
    abandon_pct: {
      deps: ['abandoned', 'received'],
      text: needs(['abandon_pct'], (row) =>
        ratioText(cnt(n(row, 'abandoned')), cnt(n(row, 'received')), pct(n(row, 'abandon_pct'))),
      ),
    },
    sl: {
      deps: standard ? ['in_sla', 'answered'] : ['in_sla', 'received'],
      text: needs(['sl', 'sl_base'], (row) =>
        ratioText(
          cnt(n(row, 'in_sla')),
          `${cnt(n(row, 'sl_base'))} ${standard ? 'atendidas' : 'recebidas sem abandono rápido'}`,
          pct(n(row, 'sl')),
        ),
      ),
    },
    tme: {
      deps: ['answered'],
      text: needs(['tme'], (row) =>
        ratioText(
          `${dur(n(row, 'wait_answered_sum'))} de espera somada`,
          `${cnt(n(row, 'answered'))} atendidas`,
          dur(n(row, 'tme')),
        ),
      ),
    },
    wait_avg_abandoned: {
      deps: ['abandoned'],
      text: needs(['wait_avg_abandoned'], (row) =>
        ratioText(
          `${dur(n(row, 'wait_abandoned_sum'))} de espera somada`,
          `${cnt(n(row, 'abandoned'))} abandonadas`,
          dur(n(row, 'wait_avg_abandoned')),
        ),
      ),
    },
    tma: tmaFormula(),
  };
}

function tmaFormula(): FieldFormula {
  return {
    deps: ['talk_total', 'answered'],
    text: needs(['tma'], (row) =>
      ratioText(dur(n(row, 'talk_total')), talkEndedText(row), dur(n(row, 'tma'))),
    ),
  };
}

function durRatio(field: string, a: string, b: string): FieldFormula {
  return {
    deps: [a, b],
    text: needs([field], (row) => ratioText(dur(n(row, a)), dur(n(row, b)), pct(n(row, field)))),
  };
}

const AGENT_FORMULAS: Record<string, FieldFormula> = {
  answer_rate: {
    deps: ['answered', 'offered'],
    text: needs(['answer_rate'], (row) =>
      ratioText(cnt(n(row, 'answered')), cnt(n(row, 'offered')), pct(n(row, 'answer_rate'))),
    ),
  },
  tma: tmaFormula(),
  ring_avg: {
    deps: ['answered'],
    text: needs(['ring_avg'], (row) =>
      ratioText(
        `${dur(n(row, 'ring_answer_sum'))} tocando até atender`,
        `${cnt(n(row, 'answered'))} atendidas`,
        dur(n(row, 'ring_avg')),
      ),
    ),
  },
  pause_avg: {
    deps: ['pause_sec', 'pauses'],
    text: needs(['pause_avg'], (row) =>
      ratioText(dur(n(row, 'pause_sec')), cnt(n(row, 'pauses')), dur(n(row, 'pause_avg'))),
    ),
  },
  idle: {
    deps: ['logged', 'pause_sec', 'talk_total', 'direct_talk', 'ring_total'],
    text: (row) => {
      const keys = ['logged', 'pause_sec', 'talk_total', 'direct_talk', 'ring_total'];
      const values = keys.map((k) => n(row, k));
      const idle = n(row, 'idle');
      if (!allFinite([...values, idle])) return '';
      const [logged, ...rest] = values;
      if (logged - rest.reduce((a, b) => a + b, 0) !== idle) return '';
      return `${values.map((v) => dur(v)).join(' − ')} = ${dur(idle)}`;
    },
  },
  talk_pct: durRatio('talk_pct', 'talk_total', 'logged'),
  direct_pct: durRatio('direct_pct', 'direct_talk', 'logged'),
  pause_pct: durRatio('pause_pct', 'pause_sec', 'logged'),
  idle_pct: durRatio('idle_pct', 'idle', 'logged'),
  occupancy: {
    deps: ['talk_total', 'logged', 'pause_sec'],
    text: needs(['occupancy'], (row) =>
      ratioText(
        dur(n(row, 'talk_total')),
        `(${dur(n(row, 'logged'))} − ${dur(n(row, 'pause_sec'))})`,
        pct(n(row, 'occupancy')),
      ),
    ),
  },
};

const PAUSE_FORMULAS: Record<string, FieldFormula> = {
  avg: {
    deps: ['total', 'count'],
    text: (row) => {
      const total = n(row, 'total');
      const count = n(row, 'count');
      const avg = n(row, 'avg');
      if (!allFinite([total, count, avg]) || count === 0) return '';
      if (Math.abs(total / count - avg) > 1) return '';
      return ratioText(dur(total), cnt(count), dur(avg));
    },
  },
  pct: {
    deps: ['total'],
    text: needs(['pct'], (row) =>
      ratioText(dur(n(row, 'total')), `${dur(n(row, 'logged_sec'))} logado`, pct(n(row, 'pct'))),
    ),
  },
};

const ADHERENCE_FORMULAS: Record<string, FieldFormula> = {
  adherence_pct: {
    deps: ['adherent', 'scheduled'],
    text: (row) => {
      const scheduled = n(row, 'scheduled');
      const value = n(row, 'adherence_pct');
      if (!allFinite([value, scheduled]) || scheduled <= 0) return '';
      return ratioText(dur(n(row, 'adherent')), `${dur(scheduled)} previstos`, pct(value));
    },
  },
  // Shown only when the difference is the row's own value, so the help never shows a false sum.
  net_worked: {
    deps: ['logged', 'pause_actual'],
    text: (row) => {
      const logged = n(row, 'logged');
      const paused = n(row, 'pause_actual');
      const net = n(row, 'net_worked');
      if (!allFinite([logged, paused, net]) || logged - paused !== net) return '';
      return `${dur(logged)} − ${dur(paused)} = ${dur(net)}`;
    },
  },
};

function moodFormula(field: string, numerator: string): FieldFormula {
  return {
    deps: ['satisfied', 'neutral', 'dissatisfied'],
    text: needs(['satisfied', 'neutral', 'dissatisfied', field], (row) =>
      ratioText(
        cnt(n(row, numerator)),
        `${cnt(n(row, 'satisfied') + n(row, 'neutral') + n(row, 'dissatisfied'))} com humor`,
        pct(n(row, field)),
      ),
    ),
  };
}

const TANDU_FORMULAS: Record<string, FieldFormula> = {
  satisfied_pct: moodFormula('satisfied_pct', 'satisfied'),
  dissatisfied_pct: moodFormula('dissatisfied_pct', 'dissatisfied'),
  checklist_ok_pct: {
    deps: ['checklist_items', 'checklist_failed'],
    text: needs(['checklist_items', 'checklist_failed', 'checklist_ok_pct'], (row) =>
      ratioText(
        `(${cnt(n(row, 'checklist_items'))} − ${cnt(n(row, 'checklist_failed'))})`,
        `${cnt(n(row, 'checklist_items'))} itens`,
        pct(n(row, 'checklist_ok_pct')),
      ),
    ),
  },
};

const positive = (key: string) => (row: ResultRow) => n(row, key) > 0;
const one = (key: string) => (row: ResultRow) => cnt(n(row, key));
const sum = (a: string, b: string) => (row: ResultRow) => `(${cnt(n(row, a))} + ${cnt(n(row, b))})`;

const CHAT_FORMULAS: Record<string, FieldFormula> = {
  answer_rate: ratio(
    'answer_rate',
    ['answered', 'unanswered'],
    one('answered'),
    (row) => n(row, 'answered') + n(row, 'unanswered'),
    ' com desfecho',
    pct,
  ),
  sl: ratio('sl', ['in_sla', 'answered'], one('in_sla'), (row) => n(row, 'answered'), ' atendidos', pct),
  msgs_per_chat: ratio(
    'msgs_per_chat',
    ['msgs_customer', 'msgs_agent', 'received'],
    sum('msgs_customer', 'msgs_agent'),
    (row) => n(row, 'received'),
    ' recebidos',
    cnt,
    positive('received'),
  ),
};

function leftBot(field: string, numerator: string): FieldFormula {
  return ratio(
    field,
    [numerator, 'received', 'in_bot'],
    one(numerator),
    (row) => n(row, 'received') - n(row, 'in_bot'),
    ' que saíram do bot',
    pct,
  );
}

const BOT_FORMULAS: Record<string, FieldFormula> = {
  resolved_rate: leftBot('resolved_rate', 'resolved'),
  unanswered_rate: leftBot('unanswered_rate', 'unanswered'),
  transfer_rate: leftBot('transfer_rate', 'transferred'),
  msgs_per_session: ratio(
    'msgs_per_session',
    ['msgs_customer', 'msgs_bot', 'received'],
    sum('msgs_customer', 'msgs_bot'),
    (row) => n(row, 'received'),
    ' recebidas',
    cnt,
    positive('received'),
  ),
  ai_turns_avg: ratio(
    'ai_turns_avg',
    ['ai_turns', 'ai_sessions'],
    one('ai_turns'),
    (row) => n(row, 'ai_sessions'),
    ' conversas com a IA',
    cnt,
    positive('ai_sessions'),
  ),
};

function surveyRatio(field: string, numerator: string, base: string, words: string): FieldFormula {
  return ratio(field, [numerator, base], one(numerator), (row) => n(row, base), words, pct);
}

const SURVEY_FORMULAS: Record<string, FieldFormula> = {
  offer_rate: ratio(
    'offer_rate',
    ['offered', 'attendances', 'in_progress'],
    one('offered'),
    (row) => n(row, 'attendances') - n(row, 'in_progress'),
    ' atendimentos com o pós-atendimento já terminado',
    pct,
    (row) => allFinite([n(row, 'attendances'), n(row, 'in_progress')]),
  ),
  response_rate: ratio(
    'response_rate',
    ['completed', 'partial', 'offered'],
    sum('completed', 'partial'),
    (row) => n(row, 'offered'),
    ' pesquisas feitas',
    pct,
  ),
  completion_rate: surveyRatio('completion_rate', 'completed', 'offered', ' pesquisas feitas'),
  nps: {
    deps: ['promoters', 'detractors', 'nps_answers'],
    text: (row) => {
      const answers = n(row, 'nps_answers');
      if (!allFinite([n(row, 'promoters'), n(row, 'detractors'), answers, n(row, 'nps')]) || answers <= 0) {
        return '';
      }
      return `(${cnt(n(row, 'promoters'))} promotores − ${cnt(n(row, 'detractors'))} detratores) ÷ ${cnt(
        answers,
      )} respostas NPS × 100 = ${formatSigned(n(row, 'nps'))}`;
    },
  },
  promoters_pct: surveyRatio('promoters_pct', 'promoters', 'nps_answers', ' respostas NPS'),
  passives_pct: surveyRatio('passives_pct', 'passives', 'nps_answers', ' respostas NPS'),
  detractors_pct: surveyRatio('detractors_pct', 'detractors', 'nps_answers', ' respostas NPS'),
  csat_satisfied_pct: surveyRatio(
    'csat_satisfied_pct',
    'csat_satisfied',
    'csat_answers',
    ' respostas de satisfação',
  ),
  yes_pct: surveyRatio('yes_pct', 'yes', 'yes_no_answers', ' respostas de Sim ou Não'),
  answer_rate: surveyRatio('answer_rate', 'questions_answered', 'questions_asked', ' perguntas feitas'),
};

export function buildReportCatalog(input: CatalogInput = {}): ReportCatalog {
  const limits =
    Array.isArray(input.bands) && input.bands.length === 4 ? (input.bands as number[]) : DEFAULT_WAIT_BANDS;
  const sla = input.sla ?? null;
  const standard = sla === null || sla.formula === 'standard';
  return {
    fields: {
      queues: queueFields(sla, limits, waitBandLabels(limits)),
      agents: AGENT_FIELDS,
      calls: CALL_FIELDS,
      pauses: PAUSE_FIELDS,
      tandu: TANDU_FIELDS,
      chats: CHAT_FIELDS,
      bots: BOT_FIELDS,
      surveys: SURVEY_FIELDS,
      adherence: ADHERENCE_FIELDS,
      wfm_blocked_calls: BLOCKED_CALL_FIELDS,
    },
    formulas: {
      queues: queueFormulas(standard),
      agents: AGENT_FORMULAS,
      calls: {},
      pauses: PAUSE_FORMULAS,
      tandu: TANDU_FORMULAS,
      chats: CHAT_FORMULAS,
      bots: BOT_FORMULAS,
      surveys: SURVEY_FORMULAS,
      adherence: ADHERENCE_FORMULAS,
      wfm_blocked_calls: {},
    },
  };
}

export const DEFAULT_CATALOG: ReportCatalog = buildReportCatalog({ sla: null, bands: DEFAULT_WAIT_BANDS });

const EXAMPLE_ROW_LIMIT = 200;

function formulaOf(catalog: ReportCatalog, type: ReportType, key: string): FieldFormula | undefined {
  const map = catalog.formulas[type];
  return map && Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
}

export function formulaExampleOfRow(
  catalog: ReportCatalog,
  type: ReportType,
  key: string,
  row: ResultRow | null | undefined,
  keyColumns: KeyColumn[],
): string {
  const formula = formulaOf(catalog, type, key);
  if (!formula || !row) return '';
  const text = formula.text(row);
  if (!text || /NaN|—|undefined/.test(text)) return '';
  const keys = keyColumns.map(([k]) => rowKeyText(k, row)).join(' · ');
  return `Exemplo${keys ? ` (${keys})` : ''}: ${text}`;
}

export function formulaExample(
  catalog: ReportCatalog,
  type: ReportType,
  key: string,
  rows: ResultRow[],
  keyColumns: KeyColumn[],
): string {
  if (!formulaOf(catalog, type, key)) return '';
  const limit = Math.min(rows.length, EXAMPLE_ROW_LIMIT);
  for (let i = 0; i < limit; i++) {
    const text = formulaExampleOfRow(catalog, type, key, rows[i], keyColumns);
    if (text) return text;
  }
  return '';
}

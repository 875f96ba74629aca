/**
 * The vocabulary of the dashboards: every figure a widget can show, with its texts and value kind. Row
 * order is display order: the card editor lists rows in it, heads a group whenever the category changes,
 * and stores a selection in it.
 *
 * Kept whole past the usual length: it is data, the one table of figures, read in its order.
 */

export type MetricKind = 'count' | 'duration' | 'percent' | 'score' | 'score10' | 'nps' | 'stamp' | 'state';

export interface MetricDef {
  key: string;
  cat: string;
  label: string;
  long: string;
  foot?: string;
  tile?: string;
  kind: MetricKind;
  survey?: boolean;
  tandu?: boolean;
  chat?: boolean;
  bot?: boolean;
  rows?: boolean;
}

export interface AgentColumnDef {
  key: string;
  label: string;
  left?: boolean;
  mono?: boolean;
  wfm?: boolean;
  survey?: boolean;
  title?: string;
}

export interface ChoiceDef {
  key: string;
  label: string;
}

export interface GroupingDef extends ChoiceDef {
  head: string;
}

type Row = [key: string, cat: string, label: string, long: string, foot: string, kind: MetricKind];

function rows(list: Row[], extra: Record<string, Partial<MetricDef>> = {}): MetricDef[] {
  return list.map(([key, cat, label, long, foot, kind]) => {
    const def: MetricDef = { key, cat, label, long, kind };
    if (foot) def.foot = foot;
    return { ...def, ...extra[key] };
  });
}

function byKey<T extends { key: string }>(list: readonly T[]): Record<string, T> {
  const map: Record<string, T> = {};
  for (const row of list) map[row.key] = row;
  return map;
}

const TODAY = 'Chamadas de hoje';
const QUEUE_NOW = 'Fila agora';
const AGENTS_NOW = 'Agentes agora';
const WAIT = 'Tempo de espera';
const TALK = 'Conversa';
const RATES = 'Taxas';
const SL = 'Nível de serviço';
const SURVEY_TODAY = 'Pesquisa de satisfação de hoje';

export const CALL_KPI_METRICS: readonly MetricDef[] = rows(
  [
    ['total', TODAY, 'Recebidas', 'Recebidas', 'hoje', 'count'],
    ['answered', TODAY, 'Atendidas', 'Atendidas', 'hoje', 'count'],
    ['abandoned', TODAY, 'Abandonadas', 'Abandonadas', 'hoje', 'count'],
    ['lost', TODAY, 'Não atendidas', 'Não atendidas', 'abandonadas e tempo esgotado', 'count'],
    ['timeout', TODAY, 'Tempo esgotado', 'Saíram por tempo esgotado', 'hoje', 'count'],
    ['exitKey', TODAY, 'Saíram por tecla', 'Saíram por tecla', 'hoje', 'count'],
    ['exitEmpty', TODAY, 'Sem agentes', 'Saíram sem agentes', 'nenhum agente logado, hoje', 'count'],
    ['transferred', TODAY, 'Transferidas', 'Transferidas', 'atendidas e transferidas hoje', 'count'],
    ['waiting', QUEUE_NOW, 'Esperando', 'Esperando', 'agora', 'count'],
    ['inService', QUEUE_NOW, 'Em atendimento', 'Em atendimento', 'agora', 'count'],
    [
      'peakWaiting',
      QUEUE_NOW,
      'Pico esperando',
      'Máximo esperando ao mesmo tempo',
      'o maior de hoje',
      'count',
    ],
    ['available', AGENTS_NOW, 'Disponíveis', 'Agentes disponíveis', 'agora', 'count'],
    ['busy', AGENTS_NOW, 'Ocupados', 'Agentes ocupados', 'chamando ou conversando', 'count'],
    ['paused', AGENTS_NOW, 'Em pausa', 'Agentes em pausa', 'agora', 'count'],
    ['tme', WAIT, 'TME', 'TME · Tempo médio de espera', 'das atendidas hoje', 'duration'],
    [
      'abandonTime',
      WAIT,
      'Tempo médio de abandono',
      'Tempo médio de abandono',
      'espera antes de desistir, hoje',
      'duration',
    ],
    ['waitMax', WAIT, 'Espera máx.', 'Maior espera', 'atendida ou não, hoje', 'duration'],
    ['waitMaxAnswered', WAIT, 'Máx. até atender', 'Espera máxima até atender', 'hoje', 'duration'],
    ['waitMaxAbandoned', WAIT, 'Máx. até abandonar', 'Espera máxima até abandonar', 'hoje', 'duration'],
    ['tma', TALK, 'TMA', 'TMA · Tempo médio de atendimento', 'hoje', 'duration'],
    ['talkTotal', TALK, 'Conversa total', 'Conversa total', 'das atendidas hoje', 'duration'],
    ['talkMax', TALK, 'Maior conversa', 'Maior conversa', 'hoje', 'duration'],
    ['answeredPct', RATES, 'Taxa de atendimento', 'Taxa de atendimento', 'das recebidas hoje', 'percent'],
    ['abandonedPct', RATES, 'Taxa de abandono', 'Taxa de abandono', 'das recebidas hoje', 'percent'],
    ['sl', SL, 'Nível de serviço', 'Nível de serviço', 'atendidas no prazo', 'percent'],
    [
      'surveyNps',
      SURVEY_TODAY,
      'NPS',
      'NPS de hoje (% promotores − % detratores)',
      'de −100 a +100, hoje',
      'nps',
    ],
    [
      'surveyAnswers',
      SURVEY_TODAY,
      'Respostas NPS',
      'Respostas NPS de hoje',
      'notas de 0 a 10 por trás do NPS',
      'count',
    ],
  ],
  {
    tme: { tile: 'TME' },
    tma: { tile: 'TMA' },
    surveyNps: { survey: true },
    surveyAnswers: { survey: true },
  },
);
export const CALL_KPI_BY_KEY = byKey(CALL_KPI_METRICS);

export const AGENT_COLUMNS: readonly AgentColumnDef[] = [
  { key: 'name', label: 'Nome', left: true },
  { key: 'number', label: 'Número', mono: true },
  { key: 'ext', label: 'Ramal', mono: true },
  { key: 'queues', label: 'Filas', left: true },
  { key: 'state', label: 'Estado', left: true },
  { key: 'reason', label: 'Motivo da pausa', left: true },
  { key: 'time', label: 'Tempo no estado', mono: true },
  { key: 'connected', label: 'Conectado há', mono: true },
  { key: 'chats', label: 'Chats abertos', mono: true },
  { key: 'wfmExpected', label: 'Previsto na escala', left: true, wfm: true },
  { key: 'wfmOut', label: 'Fora da escala há', mono: true, wfm: true },
  { key: 'wfmPct', label: 'Aderência hoje', mono: true, wfm: true },
  {
    key: 'surveyNps',
    label: 'NPS de hoje',
    survey: true,
    title:
      'NPS de hoje (% promotores − % detratores) nas respostas NPS dos atendimentos do agente: vai de −100 a +100 e não é a média das notas. As ligações transferidas ficam fora dos números do agente',
  },
  {
    key: 'surveyAnswers',
    label: 'Respostas NPS de hoje',
    survey: true,
    title: 'Notas de 0 a 10 dadas hoje nos atendimentos do agente: a base do NPS',
  },
];

const JOURNEY = 'Jornada';
const DIRECT = 'Chamadas diretas';
const RING = 'Tocando';
const PAUSES = 'Pausas';
const LOGGED_PCT = '% do tempo logado';
const CHATS_TODAY = 'Chats de hoje';
const SURVEY_SHORT = 'Pesquisa de hoje';
const NOW = 'Agora';

export const AGENT_STAT_METRICS: readonly MetricDef[] = rows(
  [
    ['firstLogin', JOURNEY, 'Primeiro login', 'Primeiro login de hoje', '', 'stamp'],
    ['logged', JOURNEY, 'Tempo logado', 'Tempo logado hoje', '', 'duration'],
    ['total', TODAY, 'Recebidas', 'Recebidas (tocaram no ramal)', '', 'count'],
    ['answered', TODAY, 'Atendidas', 'Atendidas', '', 'count'],
    ['noAnswer', TODAY, 'Tocou e não atendeu', 'Tocou e não atendeu', '', 'count'],
    ['canceled', TODAY, 'Cliente desligou tocando', 'Cliente desligou tocando', '', 'count'],
    [
      'answerRate',
      TODAY,
      'Taxa de atendimento',
      'Taxa de atendimento (atendidas ÷ recebidas)',
      '',
      'percent',
    ],
    ['transferred', TODAY, 'Transferidas', 'Transferidas', '', 'count'],
    ['directIn', DIRECT, 'Recebidas', 'Diretas recebidas', '', 'count'],
    ['directOut', DIRECT, 'Realizadas', 'Chamadas realizadas', '', 'count'],
    ['directInternal', DIRECT, 'Internas', 'Chamadas internas', '', 'count'],
    ['talk', TALK, 'Total', 'Conversa em chamadas de fila', '', 'duration'],
    ['tma', TALK, 'TMA', 'TMA · Tempo médio de atendimento', '', 'duration'],
    ['directTalk', TALK, 'Diretas', 'Conversa diretas', '', 'duration'],
    ['ringAvg', RING, 'Média para atender', 'Tempo médio tocando até atender', '', 'duration'],
    ['ringMax', RING, 'Máximo para atender', 'Tempo máximo tocando até atender', '', 'duration'],
    ['pauseSec', PAUSES, 'Total', 'Tempo em pausa', '', 'duration'],
    ['pauses', PAUSES, 'Qtd', 'Pausas começadas hoje', '', 'count'],
    [
      'occupancy',
      LOGGED_PCT,
      'Ocupação',
      'Ocupação (conversa na fila ÷ logado fora de pausa)',
      '',
      'percent',
    ],
    ['pausePct', LOGGED_PCT, 'Em pausa', '% do tempo logado em pausa', '', 'percent'],
    ['idlePct', LOGGED_PCT, 'Disponível', '% do tempo logado disponível sem chamada', '', 'percent'],
    ['chatsAnswered', CHATS_TODAY, 'Atendidos', 'Chats atendidos hoje', '', 'count'],
    [
      'chatFirstReply',
      CHATS_TODAY,
      '1ª resposta média',
      'Tempo médio até a 1ª resposta nos chats de hoje (desde a entrada na fila)',
      '',
      'duration',
    ],
    ['chatsOpen', CHATS_TODAY, 'Abertos agora', 'Chats abertos com o agente agora', '', 'count'],
    ['surveyNps', SURVEY_SHORT, 'NPS', 'NPS de hoje (% promotores − % detratores)', '', 'nps'],
    ['surveyAnswers', SURVEY_SHORT, 'Respostas NPS', 'Respostas NPS de hoje (a base do NPS)', '', 'count'],
    ['state', NOW, 'Estado', 'Estado agora', '', 'state'],
    ['time', NOW, 'Tempo no estado', 'Tempo no estado atual', '', 'duration'],
  ],
  { surveyNps: { survey: true }, surveyAnswers: { survey: true } },
);
export const AGENT_STAT_BY_KEY = byKey(AGENT_STAT_METRICS);

type HeroRow = [key: string, label: string, kind: MetricKind, flag?: 'tandu' | 'chat' | 'bot' | 'survey'];

// Hero rows have neither a category nor a long text: the one label serves as caption and tooltip.
export const HERO_METRICS: readonly MetricDef[] = (
  [
    ['waiting', 'Esperando agora', 'count'],
    ['tme', 'TME · Tempo médio de espera', 'duration'],
    ['tma', 'TMA · Tempo médio de atendimento', 'duration'],
    ['sl', 'Nível de serviço', 'percent'],
    ['answered', 'Atendidas hoje', 'count'],
    ['abandoned', 'Abandonadas hoje', 'count'],
    ['inService', 'Em atendimento agora', 'count'],
    ['available', 'Agentes disponíveis', 'count'],
    ['tanduScore', 'Nota média das chamadas analisadas hoje', 'score', 'tandu'],
    ['tanduAnalyzed', 'Chamadas analisadas hoje', 'count', 'tandu'],
    ['tanduSatisfiedPct', 'Clientes satisfeitos hoje', 'percent', 'tandu'],
    ['tanduDissatisfiedPct', 'Clientes insatisfeitos hoje', 'percent', 'tandu'],
    ['tanduAlertsOpen', 'Alertas do Tandu sem ciência', 'count', 'tandu'],
    ['chatWaiting', 'Chats esperando agora', 'count', 'chat'],
    ['chatActive', 'Chats em atendimento agora', 'count', 'chat'],
    ['chatLongestWait', 'Maior espera de chat agora', 'duration', 'chat'],
    ['chatAnswered', 'Chats atendidos hoje', 'count', 'chat'],
    ['chatSl', 'Nível de serviço dos chats', 'percent', 'chat'],
    ['botTalking', 'Conversando com os bots agora', 'count', 'bot'],
    ['botLongest', 'Maior tempo no bot agora', 'duration', 'bot'],
    ['botResolved', 'Conversas concluídas no bot hoje', 'count', 'bot'],
    ['botTransferred', 'Conversas transferidas pelo bot hoje', 'count', 'bot'],
    ['surveyNps', 'NPS de hoje (% promotores − % detratores)', 'nps', 'survey'],
    ['surveyAnswered', 'Pesquisas respondidas hoje', 'count', 'survey'],
    ['surveyResponseRate', 'Taxa de resposta das pesquisas de hoje', 'percent', 'survey'],
  ] as HeroRow[]
).map(([key, label, kind, flag]) => {
  const def: MetricDef = { key, cat: '', label, long: '', kind };
  if (flag) def[flag] = true;
  return def;
});
export const HERO_METRIC_BY_KEY = byKey(HERO_METRICS);

export const TANDU_METRICS: readonly MetricDef[] = rows(
  [
    ['analyzed', 'Chamadas', 'Analisadas', 'Chamadas analisadas', 'hoje', 'count'],
    ['avgScore', 'Qualidade', 'Nota média', 'Nota média (0 a 5)', 'das chamadas analisadas hoje', 'score'],
    [
      'satisfiedPct',
      'Qualidade',
      'Satisfeitos',
      'Clientes satisfeitos',
      'das conversas com humor, hoje',
      'percent',
    ],
    [
      'dissatisfiedPct',
      'Qualidade',
      'Insatisfeitos',
      'Clientes insatisfeitos',
      'das conversas com humor, hoje',
      'percent',
    ],
    [
      'checklistOkPct',
      'Checklist',
      'Itens aprovados',
      'Itens do checklist aprovados',
      'dos itens avaliados hoje',
      'percent',
    ],
    ['checklistFailed', 'Checklist', 'Itens reprovados', 'Itens do checklist reprovados', 'hoje', 'count'],
    ['alerts', 'Alertas', 'Alertas', 'Alertas das chamadas de hoje', 'com e sem ciência', 'count'],
    ['alertsOpen', 'Alertas', 'Sem ciência', 'Alertas sem ciência', 'das chamadas de hoje', 'count'],
    ['talkAvg', 'Conversa', 'Conversa média', 'Conversa média das chamadas analisadas', 'hoje', 'duration'],
  ],
  {
    analyzed: { rows: true },
    avgScore: { rows: true },
    satisfiedPct: { rows: true },
    dissatisfiedPct: { rows: true },
    checklistOkPct: { rows: true },
    checklistFailed: { rows: true },
    alerts: { rows: true },
    alertsOpen: { rows: false },
    talkAvg: { rows: true },
  },
);
export const TANDU_METRIC_BY_KEY = byKey(TANDU_METRICS);

const CHAT_TODAY = 'Atendimentos de hoje';
const TIMES = 'Tempos';

export const CHAT_METRICS: readonly MetricDef[] = rows(
  [
    ['waitingNow', QUEUE_NOW, 'Esperando', 'Chats esperando', 'agora', 'count'],
    ['activeNow', QUEUE_NOW, 'Em atendimento', 'Chats em atendimento', 'agora', 'count'],
    [
      'longestWait',
      QUEUE_NOW,
      'Maior espera',
      'Maior espera na fila',
      'de quem está esperando agora',
      'duration',
    ],
    ['agentsOnline', QUEUE_NOW, 'Agentes online', 'Agentes logados e fora de pausa', 'agora', 'count'],
    ['received', CHAT_TODAY, 'Recebidos', 'Recebidos', 'entraram na fila hoje', 'count'],
    ['answered', CHAT_TODAY, 'Atendidos', 'Atendidos', 'chegaram a um agente hoje', 'count'],
    [
      'unanswered',
      CHAT_TODAY,
      'Não atendidos',
      'Não atendidos',
      'tempo máximo, sem agentes ou encerrados esperando',
      'count',
    ],
    ['closedToday', CHAT_TODAY, 'Encerrados', 'Encerrados hoje', 'hoje', 'count'],
    [
      'answerRate',
      CHAT_TODAY,
      'Taxa de atendimento',
      'Taxa de atendimento',
      'atendidos ÷ com desfecho, hoje',
      'percent',
    ],
    ['tme', TIMES, 'TME', 'TME · Tempo médio até atender', 'dos atendidos hoje', 'duration'],
    [
      'firstReplyAvg',
      TIMES,
      '1ª resposta',
      '1ª resposta do agente, em média',
      'desde a entrada na fila, hoje',
      'duration',
    ],
    ['tma', TIMES, 'TMA', 'TMA · Duração média do atendimento', 'dos encerrados hoje', 'duration'],
    ['sl', SL, 'Nível de serviço', 'Nível de serviço', '1ª resposta no prazo da fila, hoje', 'percent'],
    [
      'surveyNps',
      SURVEY_TODAY,
      'NPS',
      'NPS de hoje (% promotores − % detratores)',
      'de −100 a +100, hoje',
      'nps',
    ],
    [
      'surveyAnswers',
      SURVEY_TODAY,
      'Respostas NPS',
      'Respostas NPS de hoje',
      'notas de 0 a 10 por trás do NPS',
      'count',
    ],
  ],
  { surveyNps: { survey: true }, surveyAnswers: { survey: true } },
);
export const CHAT_METRIC_BY_KEY = byKey(CHAT_METRICS);

const IN_BOT = 'No bot agora';
const BOT_TODAY = 'Conversas de hoje';
const VIRTUAL = 'Atendente virtual';

export const BOT_METRICS: readonly MetricDef[] = rows([
  ['talkingNow', IN_BOT, 'Conversando', 'Conversando com o bot', 'agora', 'count'],
  ['longestInBot', IN_BOT, 'Maior tempo', 'Maior tempo no bot agora', 'de quem está no bot', 'duration'],
  ['avgInBot', IN_BOT, 'Tempo médio', 'Tempo médio no bot agora', 'de quem está no bot', 'duration'],
  ['received', BOT_TODAY, 'Recebidas', 'Recebidas', 'entraram no bot hoje', 'count'],
  ['resolved', BOT_TODAY, 'Concluídas', 'Concluídas no bot', 'o fluxo encerrou a conversa, hoje', 'count'],
  [
    'unanswered',
    BOT_TODAY,
    'Sem resposta',
    'Sem resposta do cliente',
    'o cliente parou de responder ao bot, hoje',
    'count',
  ],
  [
    'transferred',
    BOT_TODAY,
    'Transferidas',
    'Transferidas pelo bot',
    'para fila, agente ou HubSpot, hoje',
    'count',
  ],
  ['inBotToday', BOT_TODAY, 'Ainda no bot', 'Ainda no bot', 'das que entraram hoje', 'count'],
  [
    'resolvedRate',
    BOT_TODAY,
    'Conclusão',
    'Taxa de conclusão no bot',
    'concluídas ÷ que saíram do bot, hoje',
    'percent',
  ],
  [
    'transferRate',
    BOT_TODAY,
    'Transferência',
    'Taxa de transferência',
    'transferidas ÷ que saíram do bot, hoje',
    'percent',
  ],
  [
    'botTimeAvg',
    TIMES,
    'Tempo médio no bot',
    'Tempo médio no bot das conversas de hoje',
    'das que já saíram do bot',
    'duration',
  ],
  [
    'aiSessions',
    VIRTUAL,
    'Com a IA',
    'Conversas com o atendente virtual',
    'passaram pelo passo de IA hoje',
    'count',
  ],
  ['aiNotFound', VIRTUAL, 'IA não soube', 'Vezes que a IA não soube responder', 'hoje', 'count'],
  ['aiVoiceIn', VIRTUAL, 'Áudios', 'Áudios do cliente entendidos pela IA', 'hoje', 'count'],
]);
export const BOT_METRIC_BY_KEY = byKey(BOT_METRICS);

const NPS = 'NPS';
const SURVEYS_TODAY = 'Pesquisas de hoje';
const CSAT = 'Satisfação (1 a 5)';
const COMMENTS = 'Comentários';
const LOW = 'Aviso de nota baixa';

export const SURVEY_METRICS: readonly MetricDef[] = rows([
  ['nps', NPS, 'NPS', 'NPS de hoje (% promotores − % detratores)', 'de −100 a +100, hoje', 'nps'],
  ['npsAnswers', NPS, 'Respostas NPS', 'Respostas NPS', 'notas de 0 a 10 dadas hoje', 'count'],
  [
    'npsAvg',
    NPS,
    'Média das notas',
    'Média das notas NPS (0 a 10)',
    'de 0 a 10, nas respostas NPS de hoje',
    'score10',
  ],
  [
    'promotersPct',
    NPS,
    '% promotores',
    '% de promotores (notas 9 e 10)',
    'das respostas NPS de hoje',
    'percent',
  ],
  ['passivesPct', NPS, '% neutros', '% de neutros (notas 7 e 8)', 'das respostas NPS de hoje', 'percent'],
  [
    'detractorsPct',
    NPS,
    '% detratores',
    '% de detratores (notas 0 a 6)',
    'das respostas NPS de hoje',
    'percent',
  ],
  ['promoters', NPS, 'Promotores', 'Promotores (notas 9 e 10)', 'respostas NPS de hoje', 'count'],
  ['passives', NPS, 'Neutros', 'Neutros (notas 7 e 8)', 'respostas NPS de hoje', 'count'],
  ['detractors', NPS, 'Detratores', 'Detratores (notas 0 a 6)', 'respostas NPS de hoje', 'count'],
  [
    'attendances',
    SURVEYS_TODAY,
    'Atendimentos',
    'Atendimentos com pesquisa',
    'encerrados hoje em filas com pesquisa',
    'count',
  ],
  ['offered', SURVEYS_TODAY, 'Feitas', 'Pesquisas feitas', 'ao menos uma pergunta feita, hoje', 'count'],
  [
    'answered',
    SURVEYS_TODAY,
    'Respondidas',
    'Pesquisas respondidas',
    'por inteiro ou em parte, hoje',
    'count',
  ],
  [
    'noAnswer',
    SURVEYS_TODAY,
    'Sem resposta',
    'Pesquisas sem resposta',
    'feitas e não respondidas, hoje',
    'count',
  ],
  [
    'inProgress',
    SURVEYS_TODAY,
    'Em andamento',
    'Pesquisas em andamento',
    'esperando a resposta do cliente',
    'count',
  ],
  [
    'notOffered',
    SURVEYS_TODAY,
    'Não feitas',
    'Pesquisas não feitas',
    'o cliente saiu antes, conversa curta…, hoje',
    'count',
  ],
  [
    'responseRate',
    SURVEYS_TODAY,
    'Taxa de resposta',
    'Taxa de resposta das pesquisas',
    'respondidas ÷ feitas, hoje',
    'percent',
  ],
  ['csatAvg', CSAT, 'Satisfação média', 'Satisfação média (1 a 5)', 'das respostas de hoje', 'score'],
  ['csatAnswers', CSAT, 'Respostas', 'Respostas de satisfação (1 a 5)', 'notas de 1 a 5 dadas hoje', 'count'],
  [
    'csatSatisfiedPct',
    CSAT,
    '% satisfeitos',
    '% de satisfeitos (notas 4 e 5)',
    'das respostas de satisfação de hoje',
    'percent',
  ],
  ['comments', COMMENTS, 'Comentários', 'Comentários dos clientes', 'escritos hoje', 'count'],
  [
    'voiceComments',
    COMMENTS,
    'Comentários por voz',
    'Comentários por voz dos clientes',
    'gravados nas ligações hoje',
    'count',
  ],
  [
    'alerts',
    LOW,
    'Avisos de nota baixa',
    'Avisos de nota baixa hoje',
    'respostas iguais ou abaixo do aviso, hoje',
    'count',
  ],
  [
    'alertsOpen',
    LOW,
    'Avisos sem ciência',
    'Avisos de nota baixa sem ciência hoje',
    'nenhum supervisor marcou ciente',
    'count',
  ],
]);
export const SURVEY_METRIC_BY_KEY = byKey(SURVEY_METRICS);

export const DEFAULT_KPI_METRICS: readonly string[] = [
  'total',
  'answered',
  'abandoned',
  'waiting',
  'inService',
  'available',
  'paused',
  'tme',
  'tma',
  'sl',
];
export const DEFAULT_QUEUE_COLUMNS: readonly string[] = [
  'total',
  'answered',
  'abandoned',
  'waiting',
  'inService',
  'available',
  'busy',
  'paused',
  'tme',
  'tma',
  'sl',
];
export const DEFAULT_AGENT_COLUMNS: readonly string[] = [
  'name',
  'number',
  'ext',
  'queues',
  'state',
  'reason',
  'time',
];
export const DEFAULT_AGENT_STAT_COLUMNS: readonly string[] = [
  'total',
  'answered',
  'noAnswer',
  'talk',
  'tma',
  'pauseSec',
  'pauses',
  'state',
  'time',
];
export const DEFAULT_TANDU_METRICS: readonly string[] = [
  'analyzed',
  'avgScore',
  'satisfiedPct',
  'dissatisfiedPct',
  'checklistOkPct',
  'alertsOpen',
];
export const DEFAULT_CHAT_CARD_METRICS: readonly string[] = [
  'waitingNow',
  'activeNow',
  'longestWait',
  'agentsOnline',
  'received',
  'answered',
  'tme',
  'sl',
];
export const DEFAULT_CHAT_COLUMNS: readonly string[] = [
  'waitingNow',
  'activeNow',
  'longestWait',
  'agentsOnline',
  'received',
  'answered',
  'unanswered',
  'tme',
  'firstReplyAvg',
  'sl',
  'tma',
];
export const DEFAULT_BOT_CARD_METRICS: readonly string[] = [
  'talkingNow',
  'longestInBot',
  'received',
  'resolved',
  'unanswered',
  'transferred',
  'resolvedRate',
  'aiNotFound',
];
export const DEFAULT_BOT_COLUMNS: readonly string[] = [
  'talkingNow',
  'longestInBot',
  'avgInBot',
  'received',
  'resolved',
  'unanswered',
  'transferred',
  'resolvedRate',
  'botTimeAvg',
  'aiSessions',
  'aiNotFound',
];
export const DEFAULT_SURVEY_CARD_METRICS: readonly string[] = [
  'nps',
  'npsAnswers',
  'responseRate',
  'promotersPct',
  'passivesPct',
  'detractorsPct',
  'csatAvg',
];
export const DEFAULT_SURVEY_COLUMNS: readonly string[] = [
  'npsAnswers',
  'npsAvg',
  'nps',
  'promotersPct',
  'detractorsPct',
  'offered',
  'answered',
  'responseRate',
  'csatAvg',
];

export const QUEUE_CHART_OPTIONS: readonly ChoiceDef[] = [
  { key: 'volume', label: 'Atendidas × não atendidas' },
  { key: 'waiting', label: 'Esperando agora' },
  { key: 'tme', label: 'TME' },
  { key: 'tma', label: 'TMA' },
  { key: 'sl', label: 'Nível de serviço' },
];
export const CHAT_CHART_OPTIONS: readonly ChoiceDef[] = [
  { key: 'volume', label: 'Atendidos × não atendidos' },
  { key: 'hourly', label: 'Por hora do dia' },
  { key: 'waiting', label: 'Esperando agora' },
];
export const BOT_CHART_OPTIONS: readonly ChoiceDef[] = [
  { key: 'outcomes', label: 'Desfechos de hoje' },
  { key: 'hourly', label: 'Por hora do dia' },
  { key: 'talking', label: 'Conversando agora' },
];
export const SURVEY_CHART_OPTIONS: readonly ChoiceDef[] = [
  { key: 'nps', label: 'NPS' },
  { key: 'groups', label: 'Promotores, neutros e detratores' },
  { key: 'hourly', label: 'Pesquisas por hora do dia' },
];
export const TANDU_CHART_METRICS: readonly ChoiceDef[] = [
  'avgScore',
  'analyzed',
  'satisfiedPct',
  'dissatisfiedPct',
  'checklistOkPct',
  'alerts',
].map((key) => ({ key, label: TANDU_METRIC_BY_KEY[key].long }));
export const TANDU_GROUPINGS: readonly GroupingDef[] = [
  { key: 'subject', label: 'Por agente ou ramal', head: 'Agente ou ramal' },
  { key: 'queue', label: 'Por fila', head: 'Fila' },
  { key: 'ring_group', label: 'Por grupo de toque', head: 'Grupo de toque' },
];
export const SURVEY_GROUPINGS: readonly GroupingDef[] = [
  { key: 'queue', label: 'Por fila', head: 'Fila' },
  { key: 'agent', label: 'Por agente', head: 'Agente' },
  { key: 'question', label: 'Por pergunta', head: 'Pergunta' },
  { key: 'latest', label: 'Últimas respostas', head: '' },
];

export const CSAT_METRIC_KEYS: readonly string[] = ['csatAvg', 'csatAnswers', 'csatSatisfiedPct'];
export const CALL_SURVEY_METRIC_KEYS: readonly string[] = ['surveyNps', 'surveyAnswers'];

/**
 * The rows a widget shows for its stored selection: the default list when the selection is missing or
 * empty, and keys the catalogue does not hold (saved by another version) skipped.
 */
export function selectedRows<T extends { key: string }>(
  catalogue: readonly T[],
  selection: readonly string[] | undefined | null,
  defaults: readonly string[],
): T[] {
  const keys = Array.isArray(selection) && selection.length > 0 ? selection : defaults;
  const lookup = byKey(catalogue);
  const out: T[] = [];
  for (const key of keys) if (lookup[key]) out.push(lookup[key]);
  return out;
}

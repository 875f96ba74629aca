// The texts and chip tones that server codes of supervisor data and report results are shown with. A code
// without an entry has none: callers fall back to the code itself, so a newer server's value still shows.
import type { ChipTone } from '../../core/ui/Chip';
import { formatSecondsShort } from './formatters';

export interface Badge {
  tone: ChipTone;
  label: string;
}

export type LabelMap = Record<string, string>;
export type BadgeMap = Record<string, Badge>;
export type OptionList = [string, string][];

function own<T>(map: Record<string, T>, code: string): T | undefined {
  return Object.prototype.hasOwnProperty.call(map, code) ? map[code] : undefined;
}

/** The entry of a label map, or none; never the prototype's members. */
export function labelOf(map: LabelMap, code: unknown): string | undefined {
  return typeof code === 'string' ? own(map, code) : undefined;
}

export function badgeOf(map: BadgeMap, code: unknown): Badge | undefined {
  return typeof code === 'string' ? own(map, code) : undefined;
}

export function waitBandLabels(limits: number[]): string[] {
  const [a, b, c, d] = limits.map((l) => formatSecondsShort(l));
  return [`até ${a}`, `${a} a ${b}`, `${b} a ${c}`, `${c} a ${d}`, `mais de ${d}`];
}

export const SURVEY_REASON_LABELS: LabelMap = {
  feature_off: 'Pesquisa desligada na empresa',
  short_talk: 'Conversa curta',
  sampled_out: 'Fora do percentual pesquisado',
  repeat_window: 'Pesquisado há poucos dias',
  not_reached: 'O fluxo não chegou à pergunta',
  close_reason: 'Motivo do encerramento',
  no_agent_message: 'O agente não escreveu',
  window_closed: 'Fora da janela de 24 h do WhatsApp',
  opted_out: 'Pediu para não receber mensagens',
  caller_hung_up: 'O cliente saiu antes',
  transferred: 'Transferida',
  flow_unavailable: 'Fluxo indisponível',
  reopened: 'Novo atendimento',
  agent_message: 'O agente escreveu ao cliente',
  expired: 'Prazo de 24 h esgotado',
  delivery_failed: 'Mensagem não entregue',
  finished: 'Fim do fluxo',
  rescued: 'Encaminhada ao resgate',
  survey_not_offered: 'Pesquisa não feita',
  timeout: 'Sem resposta do cliente',
  closed_by_system: 'Encerrado pelo sistema',
  closed_by_timeout: 'Encerrado por tempo',
  closed_by_customer: 'Encerrado pelo cliente',
  already_ran: 'Já teve pós-atendimento',
  node_not_allowed: 'Caixa não permitida',
  step_limit: 'Limite de passos',
  error: 'Erro',
  interrupted: 'Interrompida',
  channel_unsupported: 'Canal sem pós-atendimento',
  superseded: 'Outro atendimento terminou',
  whatsapp_not_sent: 'Pergunta por WhatsApp não enviada',
  not_mobile: 'Número sem WhatsApp (não é celular)',
  attendance_open: 'Cliente em atendimento no WhatsApp',
  run_open: 'Outra pesquisa esperando no WhatsApp',
  channel_unavailable: 'Número ou modelo de WhatsApp indisponível',
  send_failed: 'O WhatsApp recusou o modelo',
  other: 'Outros motivos',
};

export function surveyReasonLabel(code: unknown): string {
  if (typeof code !== 'string' || code === '') return '';
  return labelOf(SURVEY_REASON_LABELS, code) ?? code;
}

export const CHAT_CHANNEL_OPTIONS: OptionList = [
  ['whatsapp', 'WhatsApp'],
  ['webchat', 'WebChat'],
  ['sms', 'SMS'],
];

export const CHANNEL_LABELS: LabelMap = {
  whatsapp: 'WhatsApp',
  webchat: 'WebChat',
  sms: 'SMS',
  voice: 'Ligação',
};

export const CHAT_OUTCOME_BADGES: BadgeMap = {
  answered: { tone: 'ok', label: 'Atendido' },
  exit_timeout: { tone: 'warn', label: 'Tempo máximo esgotado' },
  exit_empty: { tone: 'neutral', label: 'Sem agentes logados' },
  abandoned: { tone: 'danger', label: 'Encerrado esperando' },
  open: { tone: 'neutral', label: 'Em andamento' },
  inbox: { tone: 'ok', label: 'Entregue ao HubSpot' },
};

export const CLOSED_BY_LABELS: LabelMap = {
  agent: 'Agente',
  customer: 'Cliente',
  bot: 'Assistente',
  timeout: 'Tempo esgotado',
  system: 'Sistema',
  supervisor: 'Supervisor',
  hubspot: 'HubSpot',
};

export const BOT_OUTCOME_BADGES: BadgeMap = {
  in_bot: { tone: 'neutral', label: 'No bot' },
  resolved: { tone: 'ok', label: 'Concluída no bot' },
  unanswered: { tone: 'warn', label: 'Sem resposta do cliente' },
  transferred: { tone: 'neutral', label: 'Transferida' },
  gave_up: { tone: 'warn', label: 'Bot não entendeu' },
  error: { tone: 'danger', label: 'Com erro' },
  closed_other: { tone: 'neutral', label: 'Encerrada por outros' },
};

export const BOT_END_REASON_LABELS: LabelMap = {
  end: 'Fim do fluxo',
  timeout: 'Tempo esgotado',
  no_match: 'Opção não reconhecida',
  invalid: 'Resposta inválida',
  loop_limit: 'Limite de passos',
  config_error: 'Erro de configuração',
  node_missing: 'Passo não encontrado',
  handoff_queue: 'Transferido para a fila',
  handoff_extension: 'Transferido para o agente',
  handoff_hubspot: 'Transferido para o HubSpot',
  no_flow: 'Sem fluxo publicado',
  delivery_failed: 'Falha de envio',
  delivery_window_closed: 'Janela de 24h fechada',
};

export const QUESTION_KIND_LABELS: LabelMap = {
  nps: 'NPS (0 a 10)',
  csat: 'Satisfação (1 a 5)',
  scale: 'Escala própria',
  yes_no: 'Sim ou Não',
  text: 'Comentário',
  voice: 'Comentário por voz',
};

export const TRANSCRIPTION_FAILURE_LABELS: LabelMap = {
  no_speech: 'Nenhuma fala reconhecida',
  quota: 'Cota de IA da empresa esgotada',
  feature_off: 'IA desligada na empresa',
  too_long: 'Gravação longa demais',
  invalid_audio: 'Áudio inválido',
  invalid_request: 'Gravação inválida',
  file_not_found: 'Gravação não encontrada',
  queue_unavailable: 'Serviço de transcrição indisponível',
  provider_error: 'Falha no serviço de transcrição',
  provider_invalid_key: 'Falha no serviço de transcrição',
  provider_key_unreadable: 'Falha no serviço de transcrição',
  provider_quota: 'Cota do serviço de transcrição esgotada',
  no_provider: 'Sem serviço de transcrição na empresa',
  platform_paused: 'Serviço de IA pausado',
  platform_disabled: 'Serviço de IA desligado',
  rate_limited: 'Serviço de transcrição sobrecarregado',
  timeout: 'Serviço de transcrição sem resposta',
  database: 'Falha no servidor',
};

export function transcriptionFailureLabel(code: unknown): string {
  if (typeof code !== 'string' || code === '') return '';
  return labelOf(TRANSCRIPTION_FAILURE_LABELS, code) ?? code;
}

export const SURVEY_RUN_STATUS_LABELS: LabelMap = {
  skipped: 'Não rodou',
  running: 'Em andamento',
  completed: 'Concluída',
  cancelled: 'Interrompida',
  failed: 'Com erro',
};

export const SURVEY_STATUS_BADGES: BadgeMap = {
  none: { tone: 'neutral', label: 'Sem pesquisa' },
  pending: { tone: 'neutral', label: 'Ainda não perguntou' },
  in_progress: { tone: 'info', label: 'Em andamento' },
  not_offered: { tone: 'neutral', label: 'Não feita' },
  no_answer: { tone: 'warn', label: 'Sem resposta' },
  partial: { tone: 'info', label: 'Respondida em parte' },
  completed: { tone: 'ok', label: 'Respondida' },
};

export const NPS_CLASS_BADGES: BadgeMap = {
  promotor: { tone: 'ok', label: 'Promotor' },
  neutro: { tone: 'warn', label: 'Neutro' },
  detrator: { tone: 'danger', label: 'Detrator' },
};

export const TRANSFERRED_OUTSIDE_AGENTS = 'Transferidas (fora dos agentes)';
export const TRANSFERRED_CALLS_HINT =
  'Ligações que o agente transferiu: a pesquisa conta para a fila e fica fora dos números dos agentes.';
export const TRANSFERRED_CALL_HINT =
  'Ligação que o agente transferiu: a pesquisa conta para a fila e fica fora dos números dos agentes.';

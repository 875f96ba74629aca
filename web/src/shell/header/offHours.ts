import type { WfmCallsRule } from '../../agent/wfm/wfmTodayStore';

const DAY_MS = 86_400_000;

function localMidnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** When calls may be taken again, as the user menu's off-hours line says it. */
export function formatReturnTime(
  time: string | number | Date | null | undefined,
  now: Date = new Date(),
): string {
  if (time == null || time === '') return 'sem previsão de volta';
  const at = time instanceof Date ? time : new Date(time);
  if (Number.isNaN(at.getTime())) return 'sem previsão de volta';
  const hour = at.toLocaleTimeString('pt-BR', { hour: '2-digit', minute: '2-digit' });
  // Rounded, so that a daylight-saving change between the two dates does not shift the day count.
  const daysAhead = Math.round((localMidnight(at) - localMidnight(now)) / DAY_MS);
  if (daysAhead <= 0) return `volta às ${hour}`;
  if (daysAhead === 1) return `volta amanhã às ${hour}`;
  const weekday = at.toLocaleDateString('pt-BR', { weekday: 'short' });
  return `volta ${weekday} às ${hour}`;
}

const OUTBOUND_LINES = new Map([
  ['block_all', 'Ligações feitas são barradas (emergência passa).'],
  ['block_external', 'Ligações externas feitas são barradas.'],
]);

const INBOUND_LINES = new Map([
  ['announce_hangup', 'Quem liga ouve o aviso de fora do horário.'],
  ['voicemail', 'Quem liga cai na caixa postal.'],
  ['forward', 'Quem liga é encaminhado para outro destino.'],
]);

/** What the working-hours rule does to calls while the agent is outside them. */
export function offHoursPolicyLines(calls: WfmCallsRule | null | undefined): string[] {
  if (!calls) return [];
  const lines: string[] = [];
  const outbound = OUTBOUND_LINES.get(String(calls.outbound_policy ?? ''));
  if (outbound) lines.push(outbound);
  const inbound = INBOUND_LINES.get(String(calls.inbound_policy ?? ''));
  if (inbound) lines.push(inbound);
  return lines;
}

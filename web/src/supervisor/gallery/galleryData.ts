import type { BarRow, ChartCategory, ChartSeries, DivergingRow, ShareSegment } from '../charts/types';
import { AGENT_STATE_LEGEND, AGENT_STATE_ORDER, ANSWERED_COLOR, LOST_COLOR } from '../widgets/formats';
import { pad2 } from '../data/formatters';

export const CALL_SERIES: ChartSeries[] = [
  { label: 'Atendidas', color: ANSWERED_COLOR },
  { label: 'Não atendidas', color: LOST_COLOR },
];

const ANSWERED = [4, 12, 18, 25, 21, 9, 14, 22, 19, 11, 6];
const LOST = [0, 2, 3, 6, 1, NaN, 2, 4, 1, 0, 1];

export const HOURLY: ChartCategory[] = ANSWERED.map((answered, i) => {
  const h = 8 + i;
  const lost = LOST[i];
  return {
    label: `${h}h`,
    title: `${pad2(h)}:00 às ${pad2(h + 1)}:00`,
    values: [answered, lost],
    foot: `Recebidas ${answered + (Number.isFinite(lost) ? lost : 0)}`,
  };
});

export const WAIT_BANDS: ChartCategory[] = [
  ['até 20s', 48, 2],
  ['20s a 40s', 31, 4],
  ['40s a 1min', 17, 6],
  ['1min a 2min', 9, 8],
  ['mais de 2min', 3, 11],
].map(([label, answered, lost]) => ({
  label: label as string,
  title: `Espera ${label}`,
  values: [answered as number, lost as number],
}));

export const QUEUE_ROWS: BarRow[] = [
  { label: 'Suporte técnico', values: [42, 6] },
  { label: 'Vendas', values: [28, 3] },
  { label: 'Financeiro e cobrança', values: [15, 9], colors: ['var(--alert-red)', LOST_COLOR] },
  { label: 'Ouvidoria', values: [0, 0] },
];

export const SL_ROWS: BarRow[] = [
  { label: 'Suporte técnico', values: [86], note: '36 de 42 no prazo' },
  { label: 'Vendas', values: [71], note: '20 de 28 no prazo' },
  { label: 'Financeiro e cobrança', values: [54], note: '8 de 15 no prazo' },
];

export const NPS_ROWS: DivergingRow[] = [
  { label: 'Suporte técnico', value: 62, note: '40 respostas' },
  { label: 'Vendas', value: 18, note: '22 respostas' },
  { label: 'Financeiro e cobrança', value: -35, note: '17 respostas' },
  { label: 'Ouvidoria', value: null, note: 'Sem respostas' },
];

export const SPARK = [3, 4, 4, 6, 5, 7, 9, 8, 6, 7, 10, 12];

const COUNTS: Record<string, number> = { available: 4, ringing: 1, in_call: 7, paused: 2, logged_out: 0 };

export const STATE_SEGMENTS: ShareSegment[] = AGENT_STATE_ORDER.map((key) => ({
  key,
  label: AGENT_STATE_LEGEND[key].label,
  count: COUNTS[key],
  color: AGENT_STATE_LEGEND[key].color,
}));

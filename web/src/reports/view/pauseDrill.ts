// What the pause drill panel shows for one target, and the pause-list report it can be saved as.
import { WEEKDAY_ABBR, formatDateBr, parseIsoDate } from '../../supervisor/data/formatters';
import { newReport, type ReportDefinition } from '../model/definition';
import type { PauseRecord, ReportResult } from '../run/run';
import type { PauseDrillTarget } from './tableRules';

export interface PauseDrillView {
  pauses: PauseRecord[];
  oneDay: boolean;
  agentColumn: boolean;
  reasonColumn: boolean;
  title: string;
  subtitle: string;
}

export function pauseDrillView(result: ReportResult, target: PauseDrillTarget): PauseDrillView {
  const all = Array.isArray(result.data.pauses) ? result.data.pauses : [];
  const pauses = all.filter(
    (p) =>
      (!target.agent || p.agent_number === target.agent) &&
      (!target.reason || p.reason === target.reason) &&
      (!target.day || p.day === target.day),
  );
  const days = Array.isArray(result.data.days) ? result.data.days : [];
  const name = target.agent ? pauses[0]?.agent_name || `Agente ${target.agent}` : '';
  let title = target.agent ? `Pausas de ${name}` : 'Pausas';
  if (target.reason) title += ` · ${target.reason}`;
  const subtitle = target.day
    ? `${WEEKDAY_ABBR[parseIsoDate(target.day).getDay()]}, ${formatDateBr(target.day)}`
    : result.range.label;
  return {
    pauses,
    oneDay: !!target.day || days.length === 1,
    agentColumn: !target.agent,
    reasonColumn: !target.reason,
    title,
    subtitle,
  };
}

export function pauseDrillReport(result: ReportResult, target: PauseDrillTarget): ReportDefinition {
  const view = pauseDrillView(result, target);
  const run = result.report;
  const report = newReport();
  report.type = 'pauses';
  report.rowsBy = 'pause';
  report.fields = [
    ...(view.oneDay ? [] : ['day']),
    ...(target.agent ? [] : ['agent']),
    ...(target.reason ? [] : ['reason']),
    'start',
    'end',
    'duration',
  ];
  report.agents = target.agent ? [target.agent] : [...run.agents];
  report.queues = [...run.queues];
  report.reasons = target.reason ? [target.reason] : [];
  report.weekdays = [...run.weekdays];
  report.hours = run.hours ? { from: run.hours.from, to: run.hours.to } : null;
  report.period = target.day
    ? { kind: 'custom', from: target.day, to: target.day }
    : (JSON.parse(JSON.stringify(run.period)) as ReportDefinition['period']);
  report.chart = { kind: target.reason ? 'by_agent' : 'by_reason', metrics: [] };
  report.name = view.title;
  return report;
}

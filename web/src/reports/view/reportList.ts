/**
 * The server's list of saved reports as the page reads it: each item's definition parsed (an item that does
 * not parse is left out) and its schedule, by report id; and the failures the page raises itself when an
 * answer lacks what it needs.
 */
import { HttpError } from '../../session/apiClient';
import { parseReport, type ReportDefinition } from '../model/definition';
import type { ReportSchedule } from '../schedule/scheduleModel';

interface ListItem {
  id?: unknown;
  name?: unknown;
  definition?: unknown;
  schedule?: ReportSchedule | null;
}

export function readList(data: unknown): {
  reports: ReportDefinition[];
  schedules: Record<number, ReportSchedule>;
} {
  const items = Array.isArray(data) ? (data as ListItem[]) : [];
  const schedules: Record<number, ReportSchedule> = {};
  const reports: ReportDefinition[] = [];
  for (const item of items) {
    if (typeof item?.id !== 'number') continue;
    if (item.schedule) schedules[item.id] = item.schedule;
    const parsed = parseReport(item.id, typeof item.name === 'string' ? item.name : '', item.definition);
    if (parsed) reports.push(parsed);
  }
  return { reports, schedules };
}

/** A failure that carries no answer, for an envelope that came back without data. */
export const noAnswer = () => new Error('no data');

/** The report left the server's list meanwhile: told as the server tells a report it no longer has. */
export const goneError = () =>
  new HttpError({
    message: 'report not in the list',
    status: 404,
    body: {
      success: false,
      error: {
        code: 'NOT_FOUND',
        message: 'Este relatório não existe mais (foi excluído em outro computador).',
      },
    },
    requestSent: true,
    method: 'GET',
    url: '/v1/portal/supervisor/reports',
  });

// The two option lists the server gives for the editor's Tandu and survey filters, loaded by the reports
// page while it is shown, and the pause reason names the pause filter offers.
import { useEffect, useRef, useState } from 'react';
import { appLog } from '../../core/log/appLog';
import { HttpError } from '../../session/apiClient';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import type { ReportResult } from '../run/run';
import type { SurveyOptionLists, TanduOptionLists } from './filterGroups';
import { isRecord } from '../../core/guard/shape';

function statusOf(error: unknown): number | null {
  return error instanceof HttpError && error.status > 0 ? error.status : null;
}

function listOf<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

export function surveyListsOf(answer: unknown): SurveyOptionLists {
  const data = isRecord(answer) && answer.success === true && isRecord(answer.data) ? answer.data : {};
  return { questions: listOf(data.questions), surveys: listOf(data.surveys) };
}

export interface OptionListNeeds {
  /** The scope's views hold "tandu". */
  tandu: boolean;
  /** The scope's surveys flag is on and the draft or the selected report is a survey report. */
  surveys: boolean;
}

export interface EditorOptionLists {
  tanduOptions: TanduOptionLists | null;
  surveyOptions: SurveyOptionLists | null;
}

/**
 * Each list is asked for when its need starts. An answer that comes after the need lapsed (or the page
 * went) is dropped, so the next start asks again. A good survey answer is kept for the page's life; a
 * failed one shows empty lists but is asked for again the next time the need starts, so one network blip
 * does not leave the survey filters empty until the supervisor leaves the page.
 */
export function useEditorOptionLists(needs: OptionListNeeds): EditorOptionLists {
  const [tanduOptions, setTanduOptions] = useState<TanduOptionLists | null>(null);
  const [surveyOptions, setSurveyOptions] = useState<SurveyOptionLists | null>(null);
  const surveysKept = useRef(false);

  useEffect(() => {
    if (!needs.tandu) return;
    let live = true;
    supervisorApi.tanduOptions().then(
      (answer) => {
        if (!live) return;
        setTanduOptions(answer?.success && isRecord(answer.data) ? (answer.data as TanduOptionLists) : null);
      },
      (error: unknown) => {
        appLog.warn('supervisor_tandu_options_failed', { status: statusOf(error) });
      },
    );
    return () => {
      live = false;
    };
  }, [needs.tandu]);

  useEffect(() => {
    if (!needs.surveys || surveysKept.current) return;
    let live = true;
    // A new ask after a failed one shows the loading hint again rather than the empty lists.
    setSurveyOptions(null);
    supervisorApi.surveyOptions().then(
      (answer) => {
        if (!live) return;
        surveysKept.current = true;
        setSurveyOptions(surveyListsOf(answer));
      },
      (error: unknown) => {
        appLog.warn('supervisor_survey_options_failed', { status: statusOf(error) });
        if (live) setSurveyOptions({ questions: [], surveys: [] });
      },
    );
    return () => {
      live = false;
    };
  }, [needs.surveys]);

  return { tanduOptions, surveyOptions };
}

const collator = new Intl.Collator('pt-BR');

/** The scope's pause reasons and every reason found in the kept results' pauses, each once, sorted. */
export function pauseReasonNames(
  scopeReasons: readonly { name?: unknown }[],
  results: readonly Pick<ReportResult, 'data'>[],
): string[] {
  const names = new Set<string>();
  for (const r of scopeReasons) if (typeof r.name === 'string' && r.name !== '') names.add(r.name);
  for (const result of results) {
    for (const p of result.data.pauses ?? []) {
      if (typeof p.reason === 'string' && p.reason !== '') names.add(p.reason);
    }
  }
  return [...names].sort(collator.compare);
}

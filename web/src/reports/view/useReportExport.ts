/**
 * Exporting the shown result as CSV, HTML or PDF through the host's save dialog: the menu's state, the
 * busy mark while an HTML or PDF file is made, and the page's notice of what the save did. A file that
 * cannot be made is logged and told, never half-saved.
 */
import { useEffect, useRef, useState } from 'react';
import { appLog } from '../../core/log/appLog';
import type { ReportCatalog } from '../model/catalog';
import type { ReportDefinition, SortCriterion } from '../model/definition';
import type { ReportResult } from '../run/run';
import {
  csvExportFile,
  htmlExportFile,
  pdfExportBytes,
  pdfExportInfo,
  type ExportFormat,
  type ExportInput,
} from './exportFiles';
import { saveExportFile, saveFileMadeOnDemand } from './saveExportFile';

export interface ReportExportInputs {
  catalog: ReportCatalog;
  lead: SortCriterion | null;
  names: ExportInput['names'];
  flash: (text: string) => void;
}

/**
 * Makes and saves an HTML or PDF file; gives the flash text of the outcome and passes a failure to make the
 * file on. A PDF of tens of thousands of rows takes a second to lay out: its place is asked for first, so
 * the press on "PDF" opens the dialog at once instead of holding the page before it.
 */
export async function saveReportFile(format: 'html' | 'pdf', input: ExportInput): Promise<string> {
  if (format === 'html') return saveExportFile(htmlExportFile(input));
  return saveFileMadeOnDemand(pdfExportInfo(input), () => pdfExportBytes(input));
}

export function useReportExport({ catalog, lead, names, flash }: ReportExportInputs) {
  const [exportMenuOpen, setExportMenuOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const exportResult = async (format: ExportFormat, report: ReportDefinition, result: ReportResult) => {
    setExportMenuOpen(false);
    const input: ExportInput = { catalog, report, result, lead, names };
    if (format === 'csv') {
      let file;
      try {
        file = csvExportFile(input);
      } catch (failure) {
        appLog.warn('report_export_failed', {
          format,
          message: failure instanceof Error ? failure.message : String(failure),
        });
        flash('Não foi possível gerar o arquivo');
        return;
      }
      const said = await saveExportFile(file);
      if (said) flash(said);
      return;
    }
    setExporting(true);
    try {
      const said = await saveReportFile(format, input);
      if (said) flash(said);
    } catch (failure) {
      appLog.warn('report_export_failed', {
        format,
        message: failure instanceof Error ? failure.message : String(failure),
      });
      flash('Não foi possível gerar o arquivo');
    } finally {
      if (mounted.current) setExporting(false);
    }
  };

  return { exportMenuOpen, setExportMenuOpen, exporting, exportResult };
}

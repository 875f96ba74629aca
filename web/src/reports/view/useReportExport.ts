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
  pdfExportFile,
  type ExportFormat,
  type ExportInput,
} from './exportFiles';
import { saveExportFile } from './saveExportFile';

export interface ReportExportInputs {
  catalog: ReportCatalog;
  lead: SortCriterion | null;
  names: ExportInput['names'];
  flash: (text: string) => void;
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
      const file = format === 'html' ? htmlExportFile(input) : await pdfExportFile(input);
      const said = await saveExportFile(file);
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

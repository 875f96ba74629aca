import { useEffect, useRef } from 'react';
import { ChevronDown, Copy, Download, FileCode, FileSpreadsheet, FileText, X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { useDialogFocus } from '../../core/ui/useDialogFocus';
import { Popover } from '../../core/ui/Popover';
import type { ReportDefinition } from '../model/definition';
import type { ExportFormat } from './exportFiles';

export interface DuplicateRecord {
  report: ReportDefinition;
  name: string;
  error: string;
  saving: boolean;
}

export interface DuplicateReportDialogProps {
  dup: DuplicateRecord;
  onName: (name: string) => void;
  onCancel: () => void;
  onConfirm: () => void;
}

export function DuplicateReportDialog({ dup, onName, onCancel, onConfirm }: DuplicateReportDialogProps) {
  const fieldRef = useRef<HTMLInputElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
  const onCancelRef = useRef(onCancel);
  useEffect(() => {
    onCancelRef.current = onCancel;
  });
  useEffect(() => {
    fieldRef.current?.focus();
    fieldRef.current?.select();
    // Taken at the window before the page's own handlers, and not passed on.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      event.preventDefault();
      onCancelRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  return (
    <div
      role="presentation"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/20 p-4 dark:bg-black/40"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby="dup-title"
        className="w-[420px] max-w-full rounded-2xl bg-surface shadow-pop"
      >
        <div className="flex h-12 items-center justify-between border-b border-line pl-5 pr-3">
          <h2 id="dup-title" className="text-[15px] font-semibold text-fg">
            Duplicar relatório
          </h2>
          <IconButton size={30} aria-label="Fechar" title="Fechar" data-dialog-close onClick={onCancel}>
            <X size={16} />
          </IconButton>
        </div>
        <div className="flex flex-col gap-1.5 px-5 py-4">
          <label htmlFor="dup-name" className="text-[12.5px] font-medium text-fg-2">
            Nome do novo relatório
          </label>
          <input
            ref={fieldRef}
            id="dup-name"
            maxLength={80}
            value={dup.name}
            aria-invalid={dup.error ? true : undefined}
            onChange={(e) => onName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                onConfirm();
              }
            }}
            className="h-9 rounded-lg border border-line bg-surface px-3 text-[13px] text-fg focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400 aria-[invalid=true]:border-danger"
          />
          {dup.error && (
            <div role="alert" className="text-[12.5px] text-danger">
              {dup.error}
            </div>
          )}
        </div>
        <div className="flex justify-end gap-2 border-t border-line px-5 py-3">
          <Button size="sm" variant="ghost" onClick={onCancel}>
            Cancelar
          </Button>
          <Button
            size="sm"
            variant="primary"
            icon={<Copy size={14} />}
            loading={dup.saving}
            onClick={onConfirm}
          >
            Duplicar
          </Button>
        </div>
      </div>
    </div>
  );
}

const EXPORT_ITEMS: [ExportFormat, string, typeof FileText, string][] = [
  ['csv', 'CSV', FileSpreadsheet, 'abre no Excel'],
  ['pdf', 'PDF', FileText, 'imprimir ou enviar'],
  ['html', 'HTML', FileCode, 'abre no navegador'],
];

export interface ExportMenuProps {
  open: boolean;
  disabled: boolean;
  exporting: boolean;
  onToggle: () => void;
  onClose: () => void;
  onPick: (format: ExportFormat) => void;
}

export function ExportMenu({ open, disabled, exporting, onToggle, onClose, onPick }: ExportMenuProps) {
  return (
    <div className="relative">
      <Button
        size="md"
        icon={<Download size={15} />}
        loading={exporting}
        disabled={disabled || exporting}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={onToggle}
      >
        Baixar
        <ChevronDown size={14} aria-hidden="true" />
      </Button>
      <Popover open={open} onClose={onClose} align="right" className="w-[260px] p-1">
        <div role="menu" aria-label="Baixar como">
          {EXPORT_ITEMS.map(([format, label, Icon, hint]) => (
            <button
              key={format}
              type="button"
              role="menuitem"
              onClick={() => onPick(format)}
              className="flex w-full items-center gap-2.5 rounded-lg px-3 py-2 text-left text-[13px] text-fg hover:bg-hover"
            >
              <Icon size={15} className="shrink-0 text-fg-3" aria-hidden="true" />
              <span className="font-medium">{label}</span>
              <span className="ml-auto text-[12px] text-fg-3">{hint}</span>
            </button>
          ))}
        </div>
      </Popover>
    </div>
  );
}

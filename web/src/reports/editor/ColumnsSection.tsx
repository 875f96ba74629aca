/**
 * The editor's columns: the fields the report type offers, each with its help (what it counts and, for a
 * formula, an example from the last result), and the chosen columns in their order, dragged or moved.
 */
import { ArrowDown, ArrowUp, GripVertical, Info, Plus, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import { FOCUS_RING } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import type { FieldFormula, ReportCatalog } from '../model/catalog';
import { formulaExample } from '../model/catalog';
import type { ReportDefinition } from '../model/definition';
import { isDetailRows, rowKeyColumns, type ReportType } from '../model/types';
import { sortedRows } from '../run/cells';
import type { ReportResult } from '../run/run';
import { CheckMark, EditorHint, EditorPane, EditorSection } from './controls';
import {
  addFieldsBefore,
  availableFields,
  fieldLabel,
  joinLabels,
  missingInputs,
  moveItem,
  removeField,
  toggleField,
  type EditStep,
} from './editRules';
import { HeaderPreview } from './HeaderPreview';
import { useDragReorder } from './useDragReorder';

function formulaOf(cat: ReportCatalog, type: ReportType, key: string): FieldFormula | undefined {
  const map = cat.formulas[type];
  return map && Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
}

export interface ColumnsSectionProps {
  d: ReportDefinition;
  change: (step: EditStep) => void;
  cat: ReportCatalog;
  compact: boolean;
  available: ReturnType<typeof availableFields>;
  example: ReportResult | null;
}

export function ColumnsSection({ d, change, cat, compact, available, example }: ColumnsSectionProps) {
  const [openHelp, setOpenHelp] = useState<string | null>(null);
  const columnsDrag = useDragReorder<HTMLDivElement>((from, to) =>
    change((x) => {
      x.fields = moveItem(x.fields, from, to);
    }),
  );
  const exampleRows = useMemo(() => (example ? sortedRows(example, null) : []), [example]);
  const keyColumns = rowKeyColumns(d.type, d.rowsBy);
  const detail = isDetailRows(d.type, d.rowsBy);

  const helpBox = (key: string) => {
    const field = available.find((f) => f.key === key);
    if (!field) return null;
    const formula = detail ? undefined : formulaOf(cat, d.type, key);
    const text = formula ? formulaExample(cat, d.type, key, exampleRows, keyColumns) : '';
    const missing = formula ? missingInputs(formula.deps, d, available) : [];
    return (
      <div
        className="mb-1 ml-7 mt-0.5 flex flex-col gap-1.5 rounded-lg bg-surface-2 px-3 py-2 text-[12.5px] text-fg-2"
        data-testid="field-help"
      >
        <p>{field.desc}</p>
        {formula &&
          (text ? (
            <p className="font-medium text-fg">{text}</p>
          ) : (
            <p className="text-fg-3">Execute o relatório para ver um exemplo com os seus números.</p>
          ))}
        {missing.length > 0 && (
          <button
            type="button"
            className={cn(
              'inline-flex items-center gap-1 self-start text-primary-600 hover:underline',
              FOCUS_RING,
            )}
            onClick={() => change((x) => addFieldsBefore(x, missing, key))}
          >
            <Plus size={14} aria-hidden="true" />
            {`Mostrar também ${joinLabels(missing.map((k) => fieldLabel(cat, d, k)))}`}
          </button>
        )}
      </div>
    );
  };

  return (
    <EditorSection title="Colunas">
      <div className={cn('grid gap-3', compact ? 'grid-cols-1' : 'grid-cols-2')}>
        <EditorPane title="Disponíveis">
          <div className="max-h-[420px] overflow-y-auto pr-1" data-testid="available-fields">
            {available.map((f, i) => {
              const on = d.fields.includes(f.key);
              const open = openHelp === f.key;
              return (
                <div key={f.key}>
                  {(i === 0 || available[i - 1].cat !== f.cat) && (
                    <div className="px-1 pb-1 pt-2 text-[10.5px] font-semibold uppercase tracking-wide text-fg-3">
                      {f.cat}
                    </div>
                  )}
                  <div className="flex items-center gap-1">
                    <button
                      type="button"
                      role="checkbox"
                      aria-checked={on}
                      className={cn(
                        'flex min-h-8 min-w-0 flex-1 items-center gap-2 rounded-md px-1.5 text-left text-[13px] text-fg hover:bg-hover',
                        FOCUS_RING,
                      )}
                      onClick={() => change((x) => toggleField(x, f.key))}
                    >
                      <CheckMark on={on} />
                      <span className="truncate">{f.short}</span>
                    </button>
                    <IconButton
                      size={28}
                      title={`O que é ${f.label}`}
                      aria-label={`O que é ${f.label}`}
                      aria-pressed={open}
                      active={open}
                      onClick={() => setOpenHelp(open ? null : f.key)}
                    >
                      <Info size={15} aria-hidden="true" />
                    </IconButton>
                  </div>
                  {open && helpBox(f.key)}
                </div>
              );
            })}
          </div>
        </EditorPane>
        <EditorPane title="Ordem das colunas">
          {d.fields.length === 0 ? (
            <EditorHint>Nenhuma coluna escolhida</EditorHint>
          ) : (
            <div ref={columnsDrag.listRef} className="flex flex-col gap-1" data-testid="chosen-fields">
              {d.fields.map((key, i) => {
                const label = fieldLabel(cat, d, key);
                const last = i === d.fields.length - 1;
                return (
                  <div
                    key={key}
                    data-sort-row=""
                    style={columnsDrag.styleFor(i)}
                    className={cn(
                      'flex items-center gap-2 rounded-md border border-line bg-surface px-1.5 py-1',
                      columnsDrag.dragging === i && 'shadow-pop',
                    )}
                  >
                    <span
                      title="Arraste para mudar a ordem"
                      className="flex h-7 w-5 shrink-0 cursor-grab items-center justify-center text-fg-3"
                      style={{ touchAction: 'none' }}
                      onPointerDown={columnsDrag.start(i)}
                      data-testid="column-grip"
                    >
                      <GripVertical size={15} aria-hidden="true" />
                    </span>
                    <span className="w-5 shrink-0 text-right text-[12px] tabular-nums text-fg-3">
                      {columnsDrag.posOf(i) + 1}
                    </span>
                    <span className="min-w-0 flex-1 truncate text-[13px] text-fg">{label}</span>
                    <IconButton
                      size={26}
                      title={`Mover ${label} para cima`}
                      aria-label={`Mover ${label} para cima`}
                      disabled={i === 0}
                      onClick={() =>
                        change((x) => {
                          x.fields = moveItem(x.fields, i, i - 1);
                        })
                      }
                    >
                      <ArrowUp size={14} aria-hidden="true" />
                    </IconButton>
                    <IconButton
                      size={26}
                      title={`Mover ${label} para baixo`}
                      aria-label={`Mover ${label} para baixo`}
                      disabled={last}
                      onClick={() =>
                        change((x) => {
                          x.fields = moveItem(x.fields, i, i + 1);
                        })
                      }
                    >
                      <ArrowDown size={14} aria-hidden="true" />
                    </IconButton>
                    <IconButton
                      size={26}
                      tone="danger"
                      title={`Tirar ${label}`}
                      aria-label={`Tirar ${label}`}
                      onClick={() => change((x) => removeField(x, key))}
                    >
                      <X size={14} aria-hidden="true" />
                    </IconButton>
                  </div>
                );
              })}
            </div>
          )}
        </EditorPane>
      </div>
      <HeaderPreview cat={cat} d={d} />
    </EditorSection>
  );
}

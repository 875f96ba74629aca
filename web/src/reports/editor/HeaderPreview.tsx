// How the result table's header will look for the chosen columns: grouped under band names like the table
// draws it, or flat where the table is flat.
import { cn } from '../../core/ui/cn';
import { findField, type ReportDefinition } from '../model/definition';
import type { ReportCatalog } from '../model/catalog';
import { isDetailRows, rowKeyColumns, type ReportField } from '../model/types';
import { groupBands } from '../run/cells';

const CELL =
  'h-7 whitespace-nowrap border-b border-line bg-surface-2 px-2.5 text-[11px] font-semibold text-fg-3';

function alignOf(f: ReportField): string {
  return f.kind === 'text' || f.kind === 'stamp' ? 'text-left' : 'text-right';
}

export function HeaderPreview({ cat, d }: { cat: ReportCatalog; d: ReportDefinition }) {
  const fields = d.fields
    .map((k) => findField(cat, d.type, k, d.rowsBy))
    .filter((f): f is ReportField => f !== undefined);
  if (fields.length === 0) return null;
  const keys = rowKeyColumns(d.type, d.rowsBy);
  const bands = groupBands(fields);
  const grouped = !isDetailRows(d.type, d.rowsBy) && bands.length >= 2;
  const opens = new Set(bands.map((b) => b.first));

  return (
    <div className="flex flex-col gap-1.5">
      <div className="text-[12px] text-fg-3">Assim o cabeçalho da tabela vai ficar:</div>
      <div
        role="region"
        aria-label="Prévia do cabeçalho"
        className="overflow-x-auto rounded-lg border border-line"
        data-testid="header-preview"
      >
        <table className="w-full border-collapse">
          <thead>
            {grouped ? (
              <>
                <tr>
                  {keys.map(([k, label]) => (
                    <th key={k} rowSpan={2} className={cn(CELL, 'text-left align-bottom')}>
                      {label}
                    </th>
                  ))}
                  {bands.map((b) => (
                    <th
                      key={b.first}
                      colSpan={b.n}
                      className={cn(CELL, 'border-l border-line text-center text-fg-2')}
                      data-band=""
                    >
                      {b.cat}
                    </th>
                  ))}
                </tr>
                <tr>
                  {fields.map((f, i) => (
                    <th key={f.key} className={cn(CELL, alignOf(f), opens.has(i) && 'border-l border-line')}>
                      {f.short}
                    </th>
                  ))}
                </tr>
              </>
            ) : (
              <tr>
                {keys.map(([k, label]) => (
                  <th key={k} className={cn(CELL, 'text-left')}>
                    {label}
                  </th>
                ))}
                {fields.map((f) => (
                  <th key={f.key} className={cn(CELL, alignOf(f))}>
                    {f.label}
                  </th>
                ))}
              </tr>
            )}
          </thead>
        </table>
      </div>
    </div>
  );
}

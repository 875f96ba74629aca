/** The editor's sort: the report's criteria in their order, each with its direction, dragged or moved. */
import { GripVertical, Plus, X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import type { ReportCatalog } from '../model/catalog';
import {
  SORT_DIRECTION_LABELS,
  defaultSortDir,
  sortKindOf,
  type ReportDefinition,
} from '../model/definition';
import { EditorSection, SelectBox } from './controls';
import { moveItem, nextSortOption, setSortKey, sortOptionsFor, type EditStep } from './editRules';
import { useDragReorder } from './useDragReorder';

export interface SortSectionProps {
  d: ReportDefinition;
  change: (step: EditStep) => void;
  cat: ReportCatalog;
}

export function SortSection({ d, change, cat }: SortSectionProps) {
  const sortDrag = useDragReorder<HTMLDivElement>((from, to) =>
    change((x) => {
      x.sort = moveItem(x.sort, from, to);
    }),
  );

  return (
    <EditorSection title="Ordenação">
      {d.sort.length === 0 ? (
        <div className="flex flex-wrap items-center gap-2">
          <span className="w-5 shrink-0" />
          <label htmlFor="rep-sort-0" className="w-20 text-[13px] text-fg-2">
            Ordenar por
          </label>
          <SelectBox
            id="rep-sort-0"
            width={240}
            value=""
            options={sortOptionsFor(cat, d, 0)}
            onChange={(v) => change((x) => setSortKey(cat, x, 0, v))}
          />
        </div>
      ) : (
        <div ref={sortDrag.listRef} className="flex flex-col gap-2" data-testid="sort-criteria">
          {d.sort.map((c, i) => {
            const many = d.sort.length >= 2;
            const labels = SORT_DIRECTION_LABELS[sortKindOf(cat, d.type, c.key)];
            return (
              <div
                key={c.key}
                data-sort-row=""
                style={sortDrag.styleFor(i)}
                className={cn(
                  'flex flex-wrap items-center gap-2 rounded-md bg-surface',
                  sortDrag.dragging === i && 'shadow-pop',
                )}
              >
                <span
                  title={many ? 'Arraste para mudar a prioridade' : undefined}
                  className={cn(
                    'flex h-9 w-5 shrink-0 items-center justify-center text-fg-3',
                    many ? 'cursor-grab' : 'opacity-30',
                  )}
                  style={{ touchAction: 'none' }}
                  onPointerDown={many ? sortDrag.start(i) : undefined}
                  data-testid="sort-grip"
                >
                  <GripVertical size={15} aria-hidden="true" />
                </span>
                <label htmlFor={`rep-sort-${i}`} className="w-20 text-[13px] text-fg-2">
                  {sortDrag.posOf(i) === 0 ? 'Ordenar por' : 'depois por'}
                </label>
                <SelectBox
                  id={`rep-sort-${i}`}
                  width={240}
                  value={c.key}
                  options={sortOptionsFor(cat, d, i)}
                  onChange={(v) => change((x) => setSortKey(cat, x, i, v))}
                />
                <SelectBox
                  width={190}
                  title="Direção"
                  value={String(c.dir)}
                  options={[
                    ['1', labels[0]],
                    ['-1', labels[1]],
                  ]}
                  onChange={(v) =>
                    change((x) => {
                      x.sort[i].dir = v === '-1' ? -1 : 1;
                    })
                  }
                />
                <IconButton
                  size={30}
                  tone="danger"
                  title="Tirar este critério"
                  aria-label="Tirar este critério"
                  onClick={() =>
                    change((x) => {
                      x.sort = x.sort.filter((_, k) => k !== i);
                    })
                  }
                >
                  <X size={15} aria-hidden="true" />
                </IconButton>
              </div>
            );
          })}
        </div>
      )}
      {nextSortOption(cat, d) !== null && (
        <Button
          variant="ghost"
          size="sm"
          className="self-start"
          icon={<Plus size={15} aria-hidden="true" />}
          onClick={() =>
            change((x) => {
              const key = nextSortOption(cat, x);
              if (key !== null) x.sort = [...x.sort, { key, dir: defaultSortDir(cat, x.type, key) }];
            })
          }
        >
          Adicionar critério
        </Button>
      )}
    </EditorSection>
  );
}

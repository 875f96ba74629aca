// The form in which a supervisor builds or changes a report. The page owns the draft: every edit here is
// one step handed to `change`, which the page applies to a copy, and the form never calls the server.
import { ArrowDown, ArrowUp, Check, GripVertical, Info, Play, Plus, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import { Button, FOCUS_RING } from '../../core/ui/Button';
import { DateInput } from '../../core/ui/DateInput';
import { PeriodOrderHint } from './PeriodOrderHint';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { WEEKDAY_ABBR, WEEK_ORDER, addDays, isoDateOf, pad2 } from '../../supervisor/data/formatters';
import type { OptionList } from '../../supervisor/data/labels';
import type {
  ScopeAgent,
  ScopeBot,
  ScopeChatQueue,
  ScopeQueue,
} from '../../supervisor/data/supervisorScopeStore';
import type { FieldFormula, ReportCatalog } from '../model/catalog';
import { formulaExample } from '../model/catalog';
import {
  SORT_DIRECTION_LABELS,
  chartableFields,
  defaultSortDir,
  isPerDayRows,
  sortKindOf,
  type PeriodKind,
  type ReportDefinition,
} from '../model/definition';
import { PERIOD_LABELS, PERIOD_OPTIONS } from '../model/labels';
import {
  REPORT_TYPES,
  ROWS_BY_OPTIONS,
  availableReportTypes,
  hasMetricChart,
  isDetailRows,
  isWfmReportType,
  rowKeyColumns,
  type ReportType,
} from '../model/types';
import { sortedRows } from '../run/cells';
import type { ReportResult } from '../run/run';
import {
  CheckMark,
  ChoiceChips,
  EditorHint,
  EditorPane,
  EditorSection,
  FIELD_INPUT,
  FilterChips,
  SelectBox,
} from './controls';
import {
  addFieldsBefore,
  availableFields,
  changeReportType,
  changeRowsBy,
  chartKindOptions,
  fieldLabel,
  joinLabels,
  metricButtons,
  missingInputs,
  moveItem,
  nextSortOption,
  pickMetric,
  removeField,
  setChartKind,
  setHourFrom,
  setHourTo,
  setSortKey,
  sortOptionsFor,
  toggleField,
  weekdaysFromChips,
  DEFAULT_HOURS,
  type EditStep,
} from './editRules';
import { filterGroups, type SurveyOptionLists, type TanduOptionLists } from './filterGroups';
import { HeaderPreview } from './HeaderPreview';
import { useDragReorder } from './useDragReorder';
import { TYPE_ICONS } from '../view/ReportFacts';

export interface ReportEditorProps {
  draft: ReportDefinition;
  /** The only way to change the draft: the page applies the step to a deep copy and clears `error`. */
  change: (step: EditStep) => void;
  isNew: boolean;
  error: string;
  cat: ReportCatalog;
  queues: ScopeQueue[];
  agents: ScopeAgent[];
  reasons: string[];
  tanduEnabled: boolean;
  tanduOptions: TanduOptionLists | null | undefined;
  chatEnabled?: boolean;
  chatQueues?: ScopeChatQueue[];
  botsEnabled?: boolean;
  bots?: ScopeBot[];
  wfmEnabled?: boolean;
  surveysEnabled?: boolean;
  surveyOptions: SurveyOptionLists | null | undefined;
  example: ReportResult | null | undefined;
  saving: boolean;
  onCancel: () => void;
  onPreview: () => void;
  onSave: () => void;
}

/** Where the page moves the focus after a failed save check. */
export const REPORT_NAME_INPUT_ID = 'rep-name';
export const REPORT_NAME_MAX = 80;

const HOUR_FROM_OPTIONS: OptionList = Array.from({ length: 24 }, (_, h) => [String(h), `${pad2(h)}:00`]);
const HOUR_TO_OPTIONS: OptionList = Array.from({ length: 24 }, (_, i) => [
  String(i + 1),
  `${pad2(i + 1)}:00`,
]);
const WEEKDAY_OPTIONS: OptionList = WEEK_ORDER.map((d) => [String(d), WEEKDAY_ABBR[d]]);
const HOURS_OPTIONS: OptionList = [
  ['all', 'Dia todo'],
  ['part', 'Só um horário'],
];

function formulaOf(cat: ReportCatalog, type: ReportType, key: string): FieldFormula | undefined {
  const map = cat.formulas[type];
  return map && Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
}

function summaryText(d: ReportDefinition): string {
  const n = d.fields.length;
  return `${REPORT_TYPES[d.type].label} · ${n} ${n === 1 ? 'coluna' : 'colunas'} · ${PERIOD_LABELS[d.period.kind] ?? ''}`;
}

export function ReportEditor(props: ReportEditorProps) {
  const { draft: d, change, cat, error, isNew, saving } = props;
  const compact = useIsCompact();
  const [openHelp, setOpenHelp] = useState<string | null>(null);

  const columnsDrag = useDragReorder<HTMLDivElement>((from, to) =>
    change((x) => {
      x.fields = moveItem(x.fields, from, to);
    }),
  );
  const sortDrag = useDragReorder<HTMLDivElement>((from, to) =>
    change((x) => {
      x.sort = moveItem(x.sort, from, to);
    }),
  );

  const types = availableReportTypes(
    props.tanduEnabled || d.type === 'tandu',
    !!props.chatEnabled || d.type === 'chats',
    !!props.wfmEnabled || isWfmReportType(d.type),
    !!props.botsEnabled || d.type === 'bots',
    !!props.surveysEnabled || d.type === 'surveys',
  );
  const available = availableFields(cat, d, !!props.surveysEnabled);
  const example = props.example;
  const exampleRows = useMemo(() => (example ? sortedRows(example, null) : []), [example]);
  const keyColumns = rowKeyColumns(d.type, d.rowsBy);
  const detail = isDetailRows(d.type, d.rowsBy);
  const rowsOptions = ROWS_BY_OPTIONS[d.type];
  const today = isoDateOf(new Date());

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

  const chartOptions = chartKindOptions(d);
  const metricChart = hasMetricChart(d.type);
  const chartable = chartableFields(cat, d);
  const perDay = isPerDayRows(d);

  return (
    <div className="flex min-h-full flex-col" data-testid="report-editor">
      <div className="flex flex-1 flex-col gap-4 p-4 md:p-6">
        <div className="flex items-center justify-between gap-3">
          <h2 className={cn('text-[18px] font-semibold text-fg', compact && 'invisible')}>
            {isNew ? 'Novo relatório' : 'Editar relatório'}
          </h2>
          <Button variant="ghost" size="sm" onClick={props.onCancel}>
            Cancelar
          </Button>
        </div>

        <EditorSection title="Tipo">
          <div
            role="radiogroup"
            aria-label="Tipo do relatório"
            className="grid gap-2"
            style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(210px, 1fr))' }}
          >
            {types.map((t) => {
              const info = REPORT_TYPES[t];
              const Icon = TYPE_ICONS[info.icon];
              const on = t === d.type;
              return (
                <button
                  key={t}
                  type="button"
                  role="radio"
                  aria-checked={on}
                  className={cn(
                    'flex items-start gap-3 rounded-lg border p-3 text-left transition-colors',
                    FOCUS_RING,
                    on ? 'border-primary-400 bg-selected' : 'border-line hover:bg-hover',
                  )}
                  onClick={() => {
                    if (!on) change((x) => changeReportType(x, t));
                  }}
                >
                  <Icon size={18} aria-hidden="true" className={on ? 'text-primary-600' : 'text-fg-3'} />
                  <span className="flex min-w-0 flex-col gap-0.5">
                    <span className="text-[13px] font-semibold text-fg">{info.label}</span>
                    <span className="text-[12px] leading-snug text-fg-3">{info.description}</span>
                  </span>
                </button>
              );
            })}
          </div>
        </EditorSection>

        {rowsOptions.length > 0 && (
          <EditorSection title="Linhas">
            <ChoiceChips
              label="Linhas do relatório"
              options={rowsOptions}
              value={d.rowsBy}
              onPick={(v) => change((x) => changeRowsBy(x, v))}
            />
          </EditorSection>
        )}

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

        <EditorSection title="Gráfico">
          <ChoiceChips
            label="Gráfico"
            options={chartOptions}
            value={d.chart.kind}
            onPick={(v) => change((x) => setChartKind(x, v))}
          />
          {d.type === 'calls' && d.chart.kind !== 'none' && (
            <EditorHint>Colunas com a quantidade de chamadas, divididas por resultado.</EditorHint>
          )}
          {metricChart &&
            d.chart.kind !== 'none' &&
            (chartable.length === 0 ? (
              <EditorHint>Inclua uma coluna com números para montar o gráfico.</EditorHint>
            ) : (
              <EditorPane
                title={
                  perDay
                    ? `O que o gráfico mostra (uma linha por ${d.type === 'queues' ? 'fila' : 'agente'})`
                    : 'O que o gráfico mostra (até 5, na mesma unidade)'
                }
              >
                <div
                  role={perDay ? 'radiogroup' : 'group'}
                  aria-label="O que o gráfico mostra"
                  className="flex flex-wrap gap-2"
                >
                  {metricButtons(cat, d).map((m) => (
                    <button
                      key={m.key}
                      type="button"
                      role={perDay ? 'radio' : 'checkbox'}
                      aria-checked={m.on}
                      disabled={m.disabled}
                      title={m.title}
                      className={cn(
                        'inline-flex items-center gap-2 rounded-md border border-line px-2.5 py-1.5 text-[13px] text-fg hover:bg-hover',
                        'disabled:cursor-not-allowed disabled:opacity-40',
                        FOCUS_RING,
                      )}
                      onClick={() => change((x) => pickMetric(x, m.key))}
                    >
                      <CheckMark on={m.on} radio={perDay} />
                      {m.label}
                      <span className="text-[11px] text-fg-3">{m.noun}</span>
                    </button>
                  ))}
                </div>
              </EditorPane>
            ))}
        </EditorSection>

        <EditorSection title="Período">
          <ChoiceChips
            label="Período"
            options={PERIOD_OPTIONS}
            value={d.period.kind}
            onPick={(v) =>
              change((x) => {
                x.period =
                  v === 'custom'
                    ? { kind: 'custom', from: isoDateOf(addDays(new Date(), -6)), to: isoDateOf(new Date()) }
                    : { kind: v as PeriodKind };
              })
            }
          />
          {d.period.kind === 'custom' && (
            <div className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
              <label htmlFor="rep-from">De</label>
              <DateInput
                id="rep-from"
                value={d.period.from ?? today}
                max={today}
                onChange={(v) => {
                  if (v) change((x) => void (x.period.from = v));
                }}
              />
              <label htmlFor="rep-to">até</label>
              <DateInput
                id="rep-to"
                value={d.period.to ?? today}
                min={d.period.from}
                max={today}
                onChange={(v) => {
                  if (v) change((x) => void (x.period.to = v));
                }}
              />
              <PeriodOrderHint from={d.period.from ?? today} to={d.period.to ?? today} />
            </div>
          )}
          <ChoiceChips
            label="Horário"
            options={HOURS_OPTIONS}
            value={d.hours ? 'part' : 'all'}
            onPick={(v) =>
              change((x) => {
                x.hours = v === 'part' ? (x.hours ?? { ...DEFAULT_HOURS }) : null;
              })
            }
          />
          {d.hours && (
            <div className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
              <label htmlFor="rep-hfrom">Das</label>
              <SelectBox
                id="rep-hfrom"
                width={100}
                value={String(d.hours.from)}
                options={HOUR_FROM_OPTIONS}
                onChange={(v) => change((x) => setHourFrom(x, Number(v)))}
              />
              <label htmlFor="rep-hto">às</label>
              <SelectBox
                id="rep-hto"
                width={100}
                value={String(d.hours.to)}
                options={HOUR_TO_OPTIONS}
                onChange={(v) => change((x) => setHourTo(x, Number(v)))}
              />
            </div>
          )}
          <FilterChips
            label="Dias da semana"
            all="Todos os dias"
            options={WEEKDAY_OPTIONS}
            selected={d.weekdays.map(String)}
            onChange={(v) =>
              change((x) => {
                x.weekdays = weekdaysFromChips(v);
              })
            }
          />
        </EditorSection>

        <EditorSection title="Filtros">
          {filterGroups(
            {
              queues: props.queues,
              agents: props.agents,
              reasons: props.reasons,
              chatQueues: props.chatQueues ?? [],
              bots: props.bots ?? [],
              tanduOptions: props.tanduOptions,
              surveyOptions: props.surveyOptions,
            },
            d,
          ).map((item) =>
            item.kind === 'hint' ? (
              <EditorHint key={item.id}>{item.text}</EditorHint>
            ) : (
              <FilterChips
                key={item.id}
                label={item.label}
                all={item.all}
                options={item.options}
                selected={item.selected}
                onChange={(v) => change((x) => item.write(x, v))}
              />
            ),
          )}
        </EditorSection>

        <EditorSection title="Nome">
          <div className="flex max-w-[460px] flex-col gap-1.5">
            <input
              id={REPORT_NAME_INPUT_ID}
              type="text"
              maxLength={REPORT_NAME_MAX}
              placeholder="Ex.: Abandonos da semana"
              aria-label="Nome do relatório"
              aria-invalid={error ? true : undefined}
              aria-describedby={error ? 'rep-name-error' : undefined}
              value={d.name}
              onChange={(e) => {
                const name = e.target.value.slice(0, REPORT_NAME_MAX);
                change((x) => {
                  x.name = name;
                });
              }}
              onKeyDown={(e) => {
                if (e.key === 'Enter') props.onSave();
              }}
              className={cn(
                FIELD_INPUT,
                'w-full px-3 text-[14px] placeholder:text-fg-3',
                error && 'border-danger focus:border-danger',
              )}
            />
            {error && (
              <div id="rep-name-error" role="alert" className="text-[12.5px] text-danger">
                {error}
              </div>
            )}
          </div>
        </EditorSection>
      </div>

      <div className="sticky bottom-0 z-10 flex flex-wrap items-center gap-3 border-t border-line bg-surface px-4 py-3 md:px-6">
        <span className="min-w-0 flex-1 truncate text-[12.5px] text-fg-3" data-testid="editor-summary">
          {summaryText(d)}
        </span>
        <Button icon={<Play size={15} aria-hidden="true" />} onClick={props.onPreview}>
          Executar sem salvar
        </Button>
        <Button
          variant="primary"
          loading={saving}
          icon={<Check size={15} aria-hidden="true" />}
          onClick={props.onSave}
        >
          Salvar e executar
        </Button>
      </div>
    </div>
  );
}

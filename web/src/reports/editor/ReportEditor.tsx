// The form in which a supervisor builds or changes a report. The page owns the draft: every edit here is
// one step handed to `change`, which the page applies to a copy, and the form never calls the server.
import { Check, Play } from 'lucide-react';
import { Button, FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
import { useIsCompact } from '../../core/ui/useIsCompact';
import type {
  ScopeAgent,
  ScopeBot,
  ScopeChatQueue,
  ScopeQueue,
} from '../../supervisor/data/supervisorScopeStore';
import type { ReportCatalog } from '../model/catalog';
import { chartableFields, isPerDayRows, type ReportDefinition } from '../model/definition';
import { PERIOD_LABELS } from '../model/labels';
import {
  REPORT_TYPES,
  ROWS_BY_OPTIONS,
  availableReportTypes,
  hasMetricChart,
  isWfmReportType,
} from '../model/types';
import type { ReportResult } from '../run/run';
import {
  CheckMark,
  ChoiceChips,
  EditorHint,
  EditorPane,
  EditorSection,
  FIELD_INPUT,
  FilterChips,
} from './controls';
import {
  availableFields,
  changeReportType,
  changeRowsBy,
  chartKindOptions,
  metricButtons,
  pickMetric,
  setChartKind,
  type EditStep,
} from './editRules';
import { filterGroups, type SurveyOptionLists, type TanduOptionLists } from './filterGroups';
import { TYPE_ICONS } from '../view/ReportFacts';
import { ColumnsSection } from './ColumnsSection';
import { PeriodSection } from './PeriodSection';
import { SortSection } from './SortSection';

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

function summaryText(d: ReportDefinition): string {
  const n = d.fields.length;
  return `${REPORT_TYPES[d.type].label} · ${n} ${n === 1 ? 'coluna' : 'colunas'} · ${PERIOD_LABELS[d.period.kind] ?? ''}`;
}

export function ReportEditor(props: ReportEditorProps) {
  const { draft: d, change, cat, error, isNew, saving } = props;
  const compact = useIsCompact();

  const types = availableReportTypes(
    props.tanduEnabled || d.type === 'tandu',
    !!props.chatEnabled || d.type === 'chats',
    !!props.wfmEnabled || isWfmReportType(d.type),
    !!props.botsEnabled || d.type === 'bots',
    !!props.surveysEnabled || d.type === 'surveys',
  );
  const available = availableFields(cat, d, !!props.surveysEnabled);
  const rowsOptions = ROWS_BY_OPTIONS[d.type];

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
                  tabIndex={on ? 0 : -1}
                  onKeyDown={onRadioKeyDown}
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

        <ColumnsSection
          d={d}
          change={change}
          cat={cat}
          compact={compact}
          available={available}
          example={props.example ?? null}
        />

        <SortSection d={d} change={change} cat={cat} />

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
                      onKeyDown={perDay ? onRadioKeyDown : undefined}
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

        <PeriodSection d={d} change={change} />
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

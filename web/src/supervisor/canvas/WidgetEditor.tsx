import { X } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { useSteadyLists } from '../../core/ui/steadyList';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import { onRadioKeyDown, radioTabIndex } from '../../core/ui/radioGroupKeys';
import { useDialogFocus } from '../../core/ui/useDialogFocus';
import { AlertRulesEditor } from '../alerts/AlertRulesEditor';
import { availableAlertSubjects } from '../alerts/alertRules';
import {
  AGENT_COLUMNS,
  AGENT_STAT_METRICS,
  BOT_CHART_OPTIONS,
  BOT_METRICS,
  CALL_KPI_METRICS,
  CHAT_CHART_OPTIONS,
  CHAT_METRICS,
  DEFAULT_AGENT_COLUMNS,
  DEFAULT_AGENT_STAT_COLUMNS,
  DEFAULT_BOT_CARD_METRICS,
  DEFAULT_BOT_COLUMNS,
  DEFAULT_CHAT_CARD_METRICS,
  DEFAULT_CHAT_COLUMNS,
  DEFAULT_KPI_METRICS,
  DEFAULT_QUEUE_COLUMNS,
  DEFAULT_SURVEY_CARD_METRICS,
  DEFAULT_SURVEY_COLUMNS,
  DEFAULT_TANDU_METRICS,
  HERO_METRICS,
  HERO_METRIC_BY_KEY,
  QUEUE_CHART_OPTIONS,
  SURVEY_CHART_OPTIONS,
  SURVEY_GROUPINGS,
  SURVEY_METRICS,
  TANDU_CHART_METRICS,
  TANDU_GROUPINGS,
  TANDU_METRICS,
  TANDU_METRIC_BY_KEY,
  type MetricDef,
} from '../catalogues/metrics';
import type { DashboardData } from '../data/dashboardTypes';
import {
  WIDGET_FORMAT_LABELS,
  WIDGET_TYPES,
  availableWidgetTypes,
  isKnownWidgetType,
  newWidget,
  type Widget,
  type WidgetFormat,
  type WidgetType,
} from '../model/dashboardModel';
import {
  CheckRow,
  ChipToggleGroup,
  EditorSection,
  MetricChecklist,
  type ChecklistItem,
} from './editorControls';
import { WIDGET_FORMAT_ICONS, widgetIconOf } from './widgetIcons';

export interface WidgetEditorProps {
  widget: Widget;
  data: DashboardData;
  onChange: (edit: (widget: Widget) => void) => void;
  onReplace: (widget: Widget) => void;
  onSave: () => void;
  onCancel: () => void;
}

const listOr = (value: unknown, fallback: readonly string[]): string[] =>
  Array.isArray(value) && value.length > 0 ? value.map(String) : [...fallback];

const choiceOr = (value: unknown, fallback: string): string =>
  typeof value === 'string' && value ? value : fallback;

const longItems = (rows: readonly MetricDef[]): ChecklistItem[] =>
  rows.map((r) => ({ key: r.key, cat: r.cat, label: r.long || r.label }));

function CallMetricChecklist({
  selected,
  onChange,
  surveys,
  order = (items) => items,
}: {
  selected: readonly string[];
  onChange: (keys: string[]) => void;
  surveys: boolean;
  order?: (items: ChecklistItem[]) => ChecklistItem[];
}) {
  return (
    <MetricChecklist
      items={order(longItems(CALL_KPI_METRICS.filter((r) => surveys || !r.survey)))}
      selected={selected}
      onChange={onChange}
    />
  );
}

/** Chips of "all" followed by one chip per scope entry; the chosen list keeps the scope's order. */
function ScopeChips<K extends string | number>({
  allLabel,
  options,
  shown = options,
  chosen,
  onSet,
}: {
  /** Without it the "all" chip is not drawn (a group of chips that came later). */
  allLabel?: string;
  options: readonly { key: K; label: string }[];
  /** The chips drawn, by default every option. */
  shown?: readonly { key: K; label: string }[];
  chosen: readonly K[];
  onSet: (next: K[]) => void;
}) {
  const inScope = options.filter((o) => chosen.includes(o.key)).map((o) => o.key);
  const ALL = '\u0000all';
  const chips = [...(allLabel ? [{ key: ALL as string | K, label: allLabel }] : []), ...shown];
  return (
    <ChipToggleGroup<string | K>
      options={chips}
      isOn={(key) => (key === ALL ? inScope.length === 0 : inScope.includes(key as K))}
      onToggle={(key) => {
        if (key === ALL) {
          onSet([]);
          return;
        }
        const set = new Set(inScope);
        if (set.has(key as K)) set.delete(key as K);
        else set.add(key as K);
        onSet(options.filter((o) => set.has(o.key)).map((o) => o.key));
      }}
    />
  );
}

/** The side drawer that sets up one card; every change reaches the card at once. */
export function WidgetEditor({
  widget,
  data: liveData,
  onChange,
  onReplace,
  onSave,
  onCancel,
}: WidgetEditorProps) {
  // What arrives while the drawer is open (a scope reload's queues, a switch turning on) is shown, but never
  // above or between what is drawn: rows, chips and sections keep their places and the newcomers go after
  // them, until the supervisor's own choice of type, format, grouping or indicator redraws the drawer. A
  // switch that turns off meanwhile (the WFM figures turning out unavailable) takes nothing away until the
  // next opening.
  const latched = useRef({
    tanduEnabled: false,
    chatEnabled: false,
    botsEnabled: false,
    surveysEnabled: false,
    wfmEnabled: false,
  });
  for (const k of Object.keys(latched.current) as (keyof typeof latched.current)[])
    latched.current[k] = latched.current[k] || liveData[k];
  const data = { ...liveData, ...latched.current };
  const panelRef = useRef<HTMLElement>(null);
  useDialogFocus(panelRef, true);
  const cancelRef = useRef(onCancel);
  useEffect(() => {
    cancelRef.current = onCancel;
  });
  useEffect(() => {
    // On the window in the capture phase, stopped: no other Escape handler of the page sees this key.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      event.stopPropagation();
      event.preventDefault();
      cancelRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const type = widget.type;
  const known = isKnownWidgetType(type);
  const formats: readonly WidgetFormat[] = known ? WIDGET_TYPES[type].formats : [];
  const format = choiceOr(widget.format, formats[0] ?? '');
  const surveys = data.surveysEnabled;
  const heroKey = choiceOr(widget.metric, 'waiting');
  const heroRow = HERO_METRIC_BY_KEY[heroKey];
  const isHero = type === 'hero';
  const keep = useSteadyLists(`${type}|${format}|${choiceOr(widget.surveyBy, '')}|${heroKey}`);
  // The lists between the sections hold what they first drew: a row added there would push down every
  // control under it. The scope's chips that come later are drawn after the last section instead.
  const steady = <T,>(name: string, items: readonly T[], keyOf: (item: T) => string) =>
    keep.split(name, items, keyOf).held.map((e) => e.item);
  const steadyItems = (name: string) => (items: ChecklistItem[]) => steady(name, items, (i) => i.key);
  const lateChips: { label: string; node: ReactNode }[] = [];
  const scopeChips = <K extends string | number>(
    label: string,
    allLabel: string,
    options: { key: K; label: string }[],
    chosen: readonly K[],
    onSet: (next: K[]) => void,
  ) => {
    const { held, late } = keep.split(label, options, (o) => String(o.key));
    if (late.length > 0)
      lateChips.push({
        label,
        node: <ScopeChips options={options} shown={late} chosen={chosen} onSet={onSet} />,
      });
    return (
      <ScopeChips
        allLabel={allLabel}
        options={options}
        shown={held.map((e) => e.item)}
        chosen={chosen}
        onSet={onSet}
      />
    );
  };
  const set = <K extends keyof Widget>(field: K, value: Widget[K]) =>
    onChange((w) => {
      w[field] = value;
    });

  const offered = availableWidgetTypes(
    data.tanduEnabled || type === 'tandu',
    data.chatEnabled || type === 'chats' || type === 'chatSessions',
    data.botsEnabled || type === 'bots',
    surveys || type === 'surveys',
  );

  const sections: { key: string; node: ReactNode }[] = [];
  const add = (label: string, node: ReactNode) =>
    sections.push({
      key: label,
      node: (
        <EditorSection key={label} label={label}>
          {node}
        </EditorSection>
      ),
    });

  add(
    'Conteúdo',
    <div role="radiogroup" aria-label="Conteúdo" className="flex flex-col">
      {steady('types', offered, (t) => t).map((t: WidgetType) => {
        const Icon = widgetIconOf(t);
        return (
          <CheckRow
            key={t}
            radio
            on={t === type}
            icon={<Icon size={15} className="shrink-0 text-fg-3" aria-hidden="true" />}
            label={WIDGET_TYPES[t].label}
            onClick={() => t !== type && onReplace(newWidget(t, { queues: [...(widget.queues ?? [])] }))}
          />
        );
      })}
    </div>,
  );

  add(
    'Título',
    <input
      type="text"
      aria-label="Título"
      maxLength={60}
      value={typeof widget.title === 'string' ? widget.title : ''}
      placeholder={isHero ? 'Nome das filas' : known ? WIDGET_TYPES[type].label : ''}
      onChange={(e) => set('title', e.target.value)}
      className="h-9 w-full rounded-lg border border-line bg-surface px-3 text-[13px] text-fg outline-none placeholder:text-fg-3 focus:border-primary-400"
    />,
  );

  if (formats.length > 1) {
    add(
      'Formato',
      <div role="radiogroup" aria-label="Formato" className="grid grid-cols-2 gap-1.5">
        {formats.map((f, i) => {
          const Icon = WIDGET_FORMAT_ICONS[f];
          const on = f === format;
          return (
            <button
              key={f}
              type="button"
              role="radio"
              aria-checked={on}
              tabIndex={radioTabIndex(on, i === 0 && !formats.some((g) => g === format))}
              onKeyDown={onRadioKeyDown}
              onClick={() => set('format', f)}
              className={cn(
                'flex h-9 items-center gap-2 rounded-lg border px-2.5 text-[12.5px] transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400',
                on
                  ? 'border-primary-500 bg-selected text-primary-700 dark:text-primary-300'
                  : 'border-line text-fg-2 hover:bg-hover',
              )}
            >
              <Icon size={14} aria-hidden="true" />
              {WIDGET_FORMAT_LABELS[f]}
            </button>
          );
        })}
      </div>,
    );
  }

  const chartOrBoth = format === 'chart' || format === 'both';
  const chips = (
    options: readonly { key: string; label: string }[],
    field: keyof Widget,
    fallback: string,
  ) => (
    <ChipToggleGroup
      options={options}
      isOn={(key) => choiceOr(widget[field], fallback) === key}
      onToggle={(key) => set(field, key)}
    />
  );
  const radios = (
    options: readonly { key: string; label: string }[],
    checked: string,
    onPick: (key: string) => void,
  ) => (
    <div role="radiogroup" className="flex flex-col">
      {options.map((o) => (
        <CheckRow key={o.key} radio on={o.key === checked} label={o.label} onClick={() => onPick(o.key)} />
      ))}
    </div>
  );
  const checklist = (rows: readonly MetricDef[], field: keyof Widget, fallback: readonly string[]) => (
    <MetricChecklist
      items={steady(String(field), longItems(rows), (i) => i.key)}
      selected={listOr(widget[field], fallback)}
      onChange={(keys) => set(field, keys)}
    />
  );

  if (type === 'queues' && chartOrBoth)
    add('O gráfico compara', chips(QUEUE_CHART_OPTIONS, 'chart', 'volume'));

  if (isHero) {
    const switchOn = (row: MetricDef) =>
      row.tandu
        ? data.tanduEnabled
        : row.chat
          ? data.chatEnabled
          : row.bot
            ? data.botsEnabled
            : row.survey
              ? surveys
              : true;
    add(
      'Indicador',
      radios(
        steady(
          'hero',
          HERO_METRICS.filter((row) => row.key === heroKey || switchOn(row)),
          (r) => r.key,
        ),
        heroKey,
        (key) => set('metric', key),
      ),
    );
  }

  if (type === 'kpis') {
    add(
      'Alternar entre as filas',
      <CheckRow
        label="Mostrar uma fila por vez, a cada 8 segundos"
        on={widget.rotate === true}
        onClick={() => set('rotate', widget.rotate !== true)}
      />,
    );
    add(
      'Indicadores',
      <CallMetricChecklist
        surveys={surveys}
        order={steadyItems('metrics')}
        selected={listOr(widget.metrics, DEFAULT_KPI_METRICS)}
        onChange={(keys) => set('metrics', keys)}
      />,
    );
  }

  if (type === 'queues' && format !== 'chart') {
    add(
      format === 'cards' ? 'Números em cada fila' : 'Colunas',
      <CallMetricChecklist
        surveys={surveys}
        order={steadyItems('columns')}
        selected={listOr(widget.columns, DEFAULT_QUEUE_COLUMNS)}
        onChange={(keys) => set('columns', keys)}
      />,
    );
  }

  if (type === 'surveys') {
    const by = choiceOr(widget.surveyBy, 'queue');
    if (format !== 'cards') {
      const rows = SURVEY_GROUPINGS.filter((g) => g.key !== 'latest' || format === 'table');
      const checked = by === 'latest' && format !== 'table' ? 'queue' : by;
      add(
        'Linhas',
        radios(rows, checked, (key) => set('surveyBy', key)),
      );
    }
    if (chartOrBoth) add('O gráfico compara', chips(SURVEY_CHART_OPTIONS, 'surveyChart', 'nps'));
    if (format === 'cards')
      add('Indicadores', checklist(SURVEY_METRICS, 'surveyMetrics', DEFAULT_SURVEY_CARD_METRICS));
    if ((format === 'table' || format === 'both') && by !== 'latest') {
      add('Colunas', checklist(SURVEY_METRICS, 'columns', DEFAULT_SURVEY_COLUMNS));
    }
  }

  if (type === 'tandu') {
    if (format !== 'cards') {
      add(
        'Linhas',
        radios(TANDU_GROUPINGS, choiceOr(widget.tanduBy, 'subject'), (key) => set('tanduBy', key)),
      );
    }
    if (chartOrBoth) {
      add(
        'O gráfico compara',
        <ChipToggleGroup
          options={TANDU_CHART_METRICS.map((c) => ({
            key: c.key,
            label: TANDU_METRIC_BY_KEY[c.key]?.long ?? c.label,
          }))}
          isOn={(key) => choiceOr(widget.tanduChart, 'avgScore') === key}
          onToggle={(key) => set('tanduChart', key)}
        />,
      );
    }
    if (format !== 'chart') {
      const cards = format === 'cards';
      const rows = cards ? TANDU_METRICS : TANDU_METRICS.filter((r) => r.rows);
      const current = listOr(widget.tanduMetrics, DEFAULT_TANDU_METRICS);
      add(
        cards ? 'Indicadores' : 'Colunas',
        <MetricChecklist
          items={longItems(rows)}
          selected={current.filter((k) => cards || TANDU_METRIC_BY_KEY[k]?.rows)}
          onChange={(keys) =>
            set(
              'tanduMetrics',
              TANDU_METRICS.filter(
                (r) => keys.includes(r.key) || (!cards && !r.rows && current.includes(r.key)),
              ).map((r) => r.key),
            )
          }
        />,
      );
    }
  }

  if (type === 'chats') {
    const rows = CHAT_METRICS.filter((r) => surveys || !r.survey);
    if (chartOrBoth) add('O gráfico compara', chips(CHAT_CHART_OPTIONS, 'chatChart', 'volume'));
    if (format === 'cards') add('Indicadores', checklist(rows, 'chatMetrics', DEFAULT_CHAT_CARD_METRICS));
    if (format === 'table' || format === 'both')
      add('Colunas', checklist(rows, 'columns', DEFAULT_CHAT_COLUMNS));
  }

  if (type === 'bots') {
    if (chartOrBoth) add('O gráfico compara', chips(BOT_CHART_OPTIONS, 'botChart', 'outcomes'));
    if (format === 'cards')
      add('Indicadores', checklist(BOT_METRICS, 'botMetrics', DEFAULT_BOT_CARD_METRICS));
    if (format === 'table' || format === 'both')
      add('Colunas', checklist(BOT_METRICS, 'columns', DEFAULT_BOT_COLUMNS));
  }

  if (type === 'agents' && (format === 'table' || format === 'both')) {
    const chosen = listOr(widget.columns, DEFAULT_AGENT_COLUMNS);
    const shown = steady(
      'agentColumns',
      AGENT_COLUMNS.filter((c) => (!c.wfm || data.wfmEnabled) && (!c.survey || surveys)),
      (c) => c.key,
    );
    add(
      'Colunas',
      <div className="flex flex-col">
        {shown.map((c) => (
          <CheckRow
            key={c.key}
            label={c.label}
            on={chosen.includes(c.key)}
            onClick={() => {
              const on = chosen.includes(c.key);
              if (on && chosen.length <= 1) return;
              const next = new Set(chosen);
              if (on) next.delete(c.key);
              else next.add(c.key);
              set(
                'columns',
                AGENT_COLUMNS.filter((col) => next.has(col.key)).map((col) => col.key),
              );
            }}
          />
        ))}
      </div>,
    );
  }

  if (type === 'agentStats' && (format === 'table' || format === 'both')) {
    add(
      'Colunas',
      checklist(
        AGENT_STAT_METRICS.filter((r) => surveys || !r.survey),
        'columns',
        DEFAULT_AGENT_STAT_COLUMNS,
      ),
    );
  }

  const chatScope =
    type === 'chats' ||
    type === 'chatSessions' ||
    (type === 'agents' && data.chatEnabled) ||
    (isHero && !!heroRow?.chat);
  const botScope = type === 'bots' || (isHero && !!heroRow?.bot);
  if (chatScope) {
    add(
      'Filas de chat',
      scopeChips(
        'Filas de chat',
        'Todas as filas de chat',
        data.chatQueues.map((q) => ({ key: q.queue_id, label: q.queue_name || `Fila ${q.queue_id}` })),
        Array.isArray(widget.chatQueues) ? widget.chatQueues : [],
        (next) => set('chatQueues', next),
      ),
    );
  } else if (botScope) {
    add(
      'Bots',
      scopeChips(
        'Bots',
        'Todos os bots',
        data.bots.map((b) => ({ key: b.flow_id, label: b.flow_name || `Bot ${b.flow_id}` })),
        Array.isArray(widget.bots) ? widget.bots : [],
        (next) => set('bots', next),
      ),
    );
  }
  // An agents card drew "Filas" before the first chat queue came: it stays, and "Filas de chat" joins it.
  if (
    (!chatScope &&
      !botScope &&
      type !== 'tandu' &&
      type !== 'surveys' &&
      !(isHero && (heroRow?.tandu || heroRow?.survey))) ||
    keep.drew('sections', 'Filas')
  ) {
    add(
      'Filas',
      scopeChips(
        'Filas',
        'Todas as filas',
        data.queues.map((q) => ({
          key: String(q.queue_number),
          label: q.queue_name || String(q.queue_number),
        })),
        Array.isArray(widget.queues) ? widget.queues.map(String) : [],
        (next) => set('queues', next),
      ),
    );
  }

  if (availableAlertSubjects(widget, data.wfmEnabled, surveys).length > 0) {
    add(
      'Alertas',
      <AlertRulesEditor widget={widget} onChange={onChange} wfm={data.wfmEnabled} surveys={surveys} />,
    );
  }

  for (const { label, node } of lateChips)
    sections.push({
      key: `late:${label}`,
      node: (
        <EditorSection key={`late:${label}`} label={label}>
          {node}
        </EditorSection>
      ),
    });

  return (
    <>
      <div
        className="fixed inset-0 z-40 bg-black/10 dark:bg-black/30"
        aria-hidden="true"
        onClick={onCancel}
      />
      <aside
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-label="Configurar card"
        className="fixed inset-y-0 right-0 z-50 flex w-[360px] max-w-full flex-col border-l border-line bg-surface shadow-xl"
      >
        <header className="flex h-12 shrink-0 items-center justify-between border-b border-line px-4">
          <h2 className="text-[14px] font-semibold text-fg">Configurar card</h2>
          <IconButton
            size={28}
            title="Fechar sem salvar"
            aria-label="Fechar sem salvar"
            data-dialog-close
            onClick={onCancel}
          >
            <X size={16} />
          </IconButton>
        </header>
        <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-3 [scrollbar-gutter:stable]">
          {keep
            .order('sections', sections, (s) => s.key)
            .filter((e) => !e.gone)
            .map((e) => e.item.node)}
        </div>
        <footer className="flex shrink-0 justify-end gap-2 border-t border-line px-4 py-3">
          <Button variant="secondary" onClick={onCancel}>
            Cancelar
          </Button>
          <Button variant="primary" onClick={onSave}>
            Salvar
          </Button>
        </footer>
      </aside>
    </>
  );
}

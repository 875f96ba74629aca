import { useEffect, useState, type ReactNode } from 'react';
import { useSearchParams } from 'react-router';
import { cn } from '../../core/ui/cn';
import { useSessionStore } from '../../session/sessionStore';
import { ChartTooltip } from '../charts/ChartTooltip';
import { ColumnChart } from '../charts/ColumnChart';
import { DivergingBarChart } from '../charts/DivergingBarChart';
import { HBarChart } from '../charts/HBarChart';
import { LineChart } from '../charts/LineChart';
import { ShareBar } from '../charts/ShareBar';
import { Sparkline } from '../charts/Sparkline';
import { formatSigned } from '../data/formatters';
import { evaluateAlerts } from '../alerts/alertRules';
import { AlertRulesEditor } from '../alerts/AlertRulesEditor';
import { AlertPill } from '../alerts/alertStyle';
import type { Widget } from '../model/dashboardModel';
import { ANSWERED_COLOR, formatCallMetric, formatWidgetCount, formatWidgetPercent } from '../widgets/formats';
import { HeroLayout } from '../widgets/HeroLayout';
import {
  CALL_SERIES,
  HOURLY,
  NPS_ROWS,
  QUEUE_ROWS,
  SL_ROWS,
  SPARK,
  STATE_SEGMENTS,
  WAIT_BANDS,
} from './galleryData';

function Section({
  id,
  title,
  wide,
  children,
}: {
  id: string;
  title: string;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <section
      data-testid={`gallery-${id}`}
      className={cn('rounded-xl border border-line bg-surface p-4 shadow-card', wide && 'col-span-2')}
    >
      <h2 className="mb-3 text-[13px] font-semibold text-fg-2">{title}</h2>
      {children}
    </section>
  );
}

const HEROES: {
  id: string;
  widget: Widget;
  metric: string;
  value: number;
  text: string;
  ctx: string;
  w: number;
  h: number;
}[] = [
  {
    id: 'tme',
    widget: { type: 'hero', format: 'cards', queues: [], title: '', metric: 'tme' },
    metric: 'tme',
    value: 42,
    text: '00:00:42',
    ctx: 'maior espera de hoje 00:03:10',
    w: 300,
    h: 200,
  },
  {
    id: 'waiting',
    widget: {
      type: 'hero',
      format: 'cards',
      queues: [],
      title: '',
      alerts: [{ id: 'w1', metric: 'waiting', op: 'gte', value: 5, color: 'red' }],
    },
    metric: 'waiting',
    value: 7,
    text: '7',
    ctx: 'em 3 filas',
    w: 300,
    h: 200,
  },
  {
    id: 'sl',
    widget: {
      type: 'hero',
      format: 'cards',
      queues: [],
      title: '',
      metric: 'sl',
      alerts: [{ id: 's1', metric: 'sl', op: 'lt', value: 80, color: 'yellow' }],
    },
    metric: 'sl',
    value: 72,
    text: '72%',
    ctx: '',
    w: 300,
    h: 200,
  },
];

/** Sample numbers the rules of the editor are tried on. */
const SAMPLES: Record<string, number> = { abandonedPct: 85, tma: 59.6 };

function RulesBench() {
  const [widget, setWidget] = useState<Widget>({
    type: 'kpis',
    format: 'cards',
    queues: [],
    title: '',
    metrics: Object.keys(SAMPLES),
    alerts: [],
  });
  return (
    <div className="grid grid-cols-[1fr_220px] gap-4">
      <AlertRulesEditor
        widget={widget}
        onChange={(edit) =>
          setWidget((w) => {
            const copy = JSON.parse(JSON.stringify(w)) as Widget;
            edit(copy);
            return copy;
          })
        }
      />
      <div className="flex flex-col gap-2 text-[12.5px]">
        {Object.entries(SAMPLES).map(([key, value]) => {
          const hit = evaluateAlerts(widget, key, value);
          const text = formatCallMetric(key, value);
          return (
            <div key={key} data-testid={`sample-${key}`} className="flex items-center justify-between gap-2">
              <span className="text-fg-3">{key}</span>
              {hit ? (
                <AlertPill hit={hit}>{text}</AlertPill>
              ) : (
                <span className="px-2 font-semibold">{text}</span>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}

/** Every dashboard chart and piece drawn from fixed data, in the theme of the address (?theme=dark). */
export function GalleryPage() {
  const [params, setParams] = useSearchParams();
  const theme = params.get('theme') === 'dark' ? 'dark' : 'light';
  const setTheme = useSessionStore((s) => s.setTheme);
  useEffect(() => setTheme(theme), [theme, setTheme]);

  return (
    <div className="h-screen overflow-auto bg-app p-6 text-fg">
      <div className="mb-4 flex items-center gap-3">
        <h1 className="text-[16px] font-semibold">Galeria do Supervisor</h1>
        {(['light', 'dark'] as const).map((t) => (
          <button
            key={t}
            type="button"
            aria-pressed={theme === t}
            className="rounded-md border border-line px-2 py-1 text-[12px] aria-pressed:bg-selected"
            onClick={() => setParams((p) => (p.set('theme', t), p))}
          >
            {t === 'light' ? 'Claro' : 'Escuro'}
          </button>
        ))}
      </div>
      <div className="grid grid-cols-2 gap-4">
        <Section id="line" title="Linhas: chamadas por hora">
          <LineChart cats={HOURLY} series={CALL_SERIES} width={560} height={240} fmt={formatWidgetCount} />
        </Section>
        <Section id="column" title="Colunas: espera por faixa">
          <ColumnChart
            cats={WAIT_BANDS}
            series={[CALL_SERIES[0], { ...CALL_SERIES[1], label: 'Abandonadas' }]}
            width={560}
            height={240}
            fmt={formatWidgetCount}
            totalLabel="Na faixa"
          />
        </Section>
        <Section id="hbar" title="Barras: volume por fila">
          <HBarChart
            rows={QUEUE_ROWS}
            series={CALL_SERIES}
            width={560}
            height={200}
            fmt={formatWidgetCount}
          />
        </Section>
        <Section id="hbar-target" title="Barras com meta: nível de serviço">
          <HBarChart
            rows={SL_ROWS}
            series={[{ label: 'Nível de serviço', color: ANSWERED_COLOR }]}
            width={560}
            height={160}
            fmt={formatWidgetPercent}
            target={80}
            max={100}
          />
        </Section>
        <Section id="diverging" title="Divergente: NPS por fila">
          <DivergingBarChart rows={NPS_ROWS} label="NPS" width={560} height={200} fmt={formatSigned} />
        </Section>
        <Section id="small" title="Sparkline e barra de proporção">
          <div className="flex flex-col gap-4">
            <Sparkline values={SPARK} width={240} height={48} color={ANSWERED_COLOR} />
            <ShareBar segments={STATE_SEGMENTS} title="Todas as filas" className="max-w-[420px]" />
          </div>
        </Section>
        <Section id="hero" title="Destaque: layout do número grande" wide>
          <div className="flex flex-wrap gap-3">
            {HEROES.map((h) => (
              <div
                key={h.id}
                data-testid={`hero-${h.id}`}
                className="rounded-lg border border-line"
                style={{ width: h.w, height: h.h }}
              >
                <HeroLayout
                  widget={h.widget}
                  metric={h.metric}
                  hero={{ value: h.value, text: h.text, ctx: h.ctx }}
                  width={h.w}
                  height={h.h}
                />
              </div>
            ))}
          </div>
        </Section>
        <Section id="rules" title="Regras de alerta" wide>
          <RulesBench />
        </Section>
      </div>
      <ChartTooltip />
    </div>
  );
}

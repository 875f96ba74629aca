import type { ReactNode } from 'react';
import { useSearchParams } from 'react-router';
import { useEffect } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import { ChartTooltip } from '../charts/ChartTooltip';
import { ColumnChart } from '../charts/ColumnChart';
import { DivergingBarChart } from '../charts/DivergingBarChart';
import { HBarChart } from '../charts/HBarChart';
import { LineChart } from '../charts/LineChart';
import { ShareBar } from '../charts/ShareBar';
import { Sparkline } from '../charts/Sparkline';
import { formatSigned } from '../data/formatters';
import { ANSWERED_COLOR, formatWidgetCount, formatWidgetPercent } from '../widgets/formats';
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

function Section({ id, title, children }: { id: string; title: string; children: ReactNode }) {
  return (
    <section
      data-testid={`gallery-${id}`}
      className="rounded-xl border border-line bg-surface p-4 shadow-card"
    >
      <h2 className="mb-3 text-[13px] font-semibold text-fg-2">{title}</h2>
      {children}
    </section>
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
      </div>
      <ChartTooltip />
    </div>
  );
}

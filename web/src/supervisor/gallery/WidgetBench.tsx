import { useMemo, useState } from 'react';
import { useSearchParams } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { ChartTooltip } from '../charts/ChartTooltip';
import { useDashboardData } from '../data/useDashboardData';
import { useSupervisorScopeStore, type SupervisorScope } from '../data/supervisorScopeStore';
import { treeNeedsSurveys, type Widget } from '../model/dashboardModel';
import { BENCH_VIEWS } from './benchViews';

/** The widget record of the address (?widget=JSON, or ?type=… alone), with a type whatever was given. */
export function benchWidget(params: URLSearchParams): Widget {
  let parsed: Partial<Widget> = {};
  try {
    const raw = params.get('widget');
    const value: unknown = raw ? JSON.parse(raw) : {};
    if (value && typeof value === 'object' && !Array.isArray(value)) parsed = value as Partial<Widget>;
  } catch {
    parsed = {};
  }
  const type = typeof parsed.type === 'string' ? parsed.type : (params.get('type') ?? '');
  return {
    format: params.get('format') ?? '',
    queues: [],
    title: '',
    ...parsed,
    type,
  } as Widget;
}

const sizeOf = (text: string | null, fallback: number) => {
  const n = Math.floor(Number(text));
  return Number.isFinite(n) && n > 0 ? n : fallback;
};

function BenchBody({
  scope,
  widget: initial,
  width,
  height,
}: {
  scope: SupervisorScope;
  widget: Widget;
  width: number;
  height: number;
}) {
  const [widget, setWidget] = useState(initial);
  const [agents, setAgents] = useState<string[]>([]);
  const needsSurveys = useMemo(() => treeNeedsSurveys({ kind: 'leaf', id: 'bench', widget }), [widget]);
  const data = useDashboardData(scope, needsSurveys);
  const View = BENCH_VIEWS[widget.type];
  return (
    <div className="flex flex-col gap-3">
      <div
        data-testid="bench-card"
        className="overflow-auto rounded-xl border border-line bg-surface shadow-card"
        style={{ width, height }}
      >
        {View ? (
          <View
            widget={widget}
            data={data}
            width={width}
            height={height}
            onChange={(edit) =>
              setWidget((w) => {
                const copy = JSON.parse(JSON.stringify(w)) as Widget;
                edit(copy);
                return copy;
              })
            }
            onAgent={scope.agentActions ? (n) => setAgents((list) => [...list, n]) : undefined}
          />
        ) : (
          <p className="p-4 text-[13px] text-fg-3">Nenhuma vista registrada para o tipo “{widget.type}”.</p>
        )}
      </div>
      <pre data-testid="bench-widget" className="max-w-[900px] whitespace-pre-wrap text-[11px] text-fg-3">
        {JSON.stringify(widget)}
      </pre>
      {agents.length > 0 && (
        <p data-testid="bench-agents" className="text-[12px] text-fg-2">
          {agents.join(', ')}
        </p>
      )}
    </div>
  );
}

/**
 * One widget view by type, at the size of the address (?w=&h=), from a widget record in the address, over
 * the dashboard data of the signed-in supervisor.
 */
export function WidgetBench() {
  const [params] = useSearchParams();
  const scope = useSupervisorScopeStore(useShallow((s) => s));
  const widget = useMemo(() => benchWidget(params), [params]);
  const width = sizeOf(params.get('w'), 640);
  const height = sizeOf(params.get('h'), 360);
  return (
    <div className="h-full overflow-auto bg-app p-6 text-fg">
      <h1 className="mb-3 text-[15px] font-semibold">Bancada de widgets</h1>
      {scope.loading ? (
        <p className="text-[13px] text-fg-3">Carregando o escopo do Supervisor…</p>
      ) : (
        <BenchBody key={params.toString()} scope={scope} widget={widget} width={width} height={height} />
      )}
      <ChartTooltip />
    </div>
  );
}

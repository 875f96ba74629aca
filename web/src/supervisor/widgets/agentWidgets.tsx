/** The live agents card: a table, cards, a chart of their states, or the chart beside the table. */
import type { WidgetProps } from './widgetProps';
import { ChartTableSplit } from './shared';
import { AgentTable } from './AgentTable';
import { AgentCards } from './AgentCards';
import { AgentStateChart } from './AgentStateChart';

export function AgentsWidget(props: WidgetProps) {
  const { widget, width, height } = props;
  if (widget.format === 'cards') return <AgentCards {...props} />;
  if (widget.format === 'chart') return <AgentStateChart {...props} />;
  if (widget.format === 'both') {
    return (
      <ChartTableSplit
        width={width}
        height={height}
        chart={() => <AgentStateChart {...props} />}
        table={<AgentTable {...props} />}
      />
    );
  }
  return <AgentTable {...props} />;
}

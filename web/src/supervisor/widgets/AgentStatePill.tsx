import { memo } from 'react';
import { AGENT_STATE_LEGEND, type AgentStateKind } from './formats';

/** An agent's state as a dot in the state's colour and its label. */
function AgentStatePillView({ kind }: { kind: AgentStateKind }) {
  const state = AGENT_STATE_LEGEND[kind] ?? AGENT_STATE_LEGEND.logged_out;
  return (
    <span className="inline-flex h-[22px] items-center gap-1.5 whitespace-nowrap rounded-full bg-surface-2 px-2 text-[12px] text-fg-2">
      <span
        aria-hidden="true"
        className="h-2 w-2 shrink-0 rounded-full"
        style={{ background: state.color }}
      />
      {state.label}
    </span>
  );
}

export const AgentStatePill = memo(AgentStatePillView);

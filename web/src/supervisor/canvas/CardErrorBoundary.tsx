import { Component, type ReactNode } from 'react';
import { EmptyState } from '../../core/ui/EmptyState';
import { appLog } from '../../core/log/appLog';

interface State {
  failed: boolean;
}

/** Keeps a widget that fails to draw inside its own card; the page keys it by the card's node id. */
export class CardErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    appLog.error('dashboard_card_failed', { error: error instanceof Error ? error.message : String(error) });
  }

  render() {
    if (this.state.failed) {
      return <EmptyState compact title="Não foi possível mostrar este card" className="h-full" />;
    }
    return this.props.children;
  }
}

import type { ReactNode } from 'react';
import { RenderBoundary } from '../../core/ui/RenderBoundary';

/**
 * Keeps a widget that fails to draw inside its own card, until the card is mounted anew; the page keys it
 * by the card's node id.
 */
export function CardErrorBoundary({ children }: { children: ReactNode }) {
  return (
    <RenderBoundary
      name="DashboardCard"
      event="dashboard_card_failed"
      title="Não foi possível mostrar este card"
      retry={false}
      className="h-full"
    >
      {children}
    </RenderBoundary>
  );
}

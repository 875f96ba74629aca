import type { CSSProperties } from 'react';

/** The signed-in window: one grid whose tracks collapse to zero for the dashboards' presentation mode. */
export function shellGridStyle(compact: boolean, presentation: boolean): CSSProperties {
  if (compact) {
    return {
      gridTemplateColumns: 'minmax(0, 1fr)',
      gridTemplateRows: presentation ? '0 minmax(0, 1fr) auto 0' : '48px minmax(0, 1fr) auto auto',
      gridTemplateAreas: '"top" "content" "dock" "rail"',
    };
  }
  return {
    gridTemplateColumns: presentation ? '0 minmax(0, 1fr)' : '108px minmax(0, 1fr)',
    gridTemplateRows: presentation ? '0 minmax(0, 1fr) auto' : '56px minmax(0, 1fr) auto',
    gridTemplateAreas: '"rail top" "rail content" "rail dock"',
  };
}

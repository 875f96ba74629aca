import { memo } from 'react';
import { sameProps } from './sameProps';

export type GradientDirection = 'up' | 'right' | 'down' | 'left';

const VECTORS: Record<GradientDirection, [number, number, number, number]> = {
  up: [0, 1, 0, 0],
  right: [0, 0, 1, 0],
  down: [0, 0, 0, 1],
  left: [1, 0, 0, 0],
};

// The charts under the live feed draw at every frame; the gradients change only with the colours.
/** One gradient per colour, lighter at the bar's base and full at its tip. */
function BarGradientsView({
  id,
  colors,
  dir,
}: {
  id: string;
  colors: readonly string[];
  dir: GradientDirection;
}) {
  const [x1, y1, x2, y2] = VECTORS[dir];
  return (
    <defs>
      {colors.map((color, i) => (
        <linearGradient key={i} id={`${id}-b${i}`} x1={x1} y1={y1} x2={x2} y2={y2}>
          <stop offset="0%" stopColor={color} stopOpacity={0.68} />
          <stop offset="100%" stopColor={color} stopOpacity={1} />
        </linearGradient>
      ))}
    </defs>
  );
}

export const BarGradients = memo(BarGradientsView, sameProps);

/** The fill reference of `color`'s gradient; the first gradient for a colour that is not in the list. */
export function barFill(id: string, colors: readonly string[], color: string): string {
  const index = colors.indexOf(color);
  return `url(#${id}-b${index < 0 ? 0 : index})`;
}

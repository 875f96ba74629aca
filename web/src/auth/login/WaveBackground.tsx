import { useId } from 'react';

interface Stop {
  color: string;
  opacity: number;
}

const BACK = 'M0,60 C60,40 120,80 200,60 C280,40 340,80 400,60 L400,120 L0,120 Z';
const MIDDLE = 'M0,80 C80,60 160,100 240,75 C320,50 360,90 400,80 L400,120 L0,120 Z';
const FRONT = 'M0,95 C100,85 200,105 300,90 C350,82 380,100 400,95 L400,120 L0,120 Z';

const PALETTE = {
  dark: {
    back: [
      { color: '#0055DD', opacity: 0.15 },
      { color: '#3B9EFF', opacity: 0.1 },
      { color: '#0055DD', opacity: 0.15 },
    ],
    middle: [
      { color: '#3B9EFF', opacity: 0.08 },
      { color: '#0066FF', opacity: 0.12 },
      { color: '#3B9EFF', opacity: 0.08 },
    ],
    front: { color: '#0066FF', opacity: 0.06 },
  },
  light: {
    back: [
      { color: '#94A3B8', opacity: 0.1 },
      { color: '#CBD5E1', opacity: 0.08 },
      { color: '#94A3B8', opacity: 0.1 },
    ],
    middle: [
      { color: '#CBD5E1', opacity: 0.06 },
      { color: '#94A3B8', opacity: 0.1 },
      { color: '#CBD5E1', opacity: 0.06 },
    ],
    front: { color: '#94A3B8', opacity: 0.05 },
  },
} satisfies Record<string, { back: Stop[]; middle: Stop[]; front: Stop }>;

function Gradient({ id, stops }: { id: string; stops: Stop[] }) {
  return (
    <linearGradient id={id} x1="0%" y1="0%" x2="100%" y2="0%">
      {stops.map((s, i) => (
        <stop key={i} offset={`${i * 50}%`} stopColor={s.color} stopOpacity={s.opacity} />
      ))}
    </linearGradient>
  );
}

/** The waves across the bottom of the signed-out page; they never take the pointer. */
export function WaveBackground({ light }: { light: boolean }) {
  const id = useId().replace(/:/g, '');
  const colors = light ? PALETTE.light : PALETTE.dark;
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-0 h-56" aria-hidden="true" data-waves="">
      <svg className="h-full w-full" viewBox="0 0 400 120" preserveAspectRatio="none">
        <defs>
          <Gradient id={`${id}-back`} stops={colors.back} />
          <Gradient id={`${id}-middle`} stops={colors.middle} />
        </defs>
        <path d={BACK} fill={`url(#${id}-back)`} />
        <path d={MIDDLE} fill={`url(#${id}-middle)`} />
        <path d={FRONT} fill={colors.front.color} fillOpacity={colors.front.opacity} />
      </svg>
    </div>
  );
}

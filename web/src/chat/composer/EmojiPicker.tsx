import { lazy, Suspense } from 'react';

const Panel = lazy(() => import('./EmojiPickerPanel'));

export interface EmojiPickerProps {
  onPick(emoji: string): void;
  width?: number | string;
  height?: number | string;
}

/** The emoji picker of the composer and of the reaction menu, with its package loaded on first use. */
export function EmojiPicker({ onPick, width = 300, height = 360 }: EmojiPickerProps) {
  return (
    <Suspense
      fallback={
        <div style={{ width, height }} className="flex items-center justify-center text-[12px] text-fg-3">
          Carregando emojis…
        </div>
      }
    >
      <Panel onPick={onPick} width={width} height={height} />
    </Suspense>
  );
}

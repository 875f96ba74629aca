import { createPortal } from 'react-dom';
import { cn } from './cn';
import { useFlashStore } from './flash';

export function FlashHost() {
  const items = useFlashStore((state) => state.items);
  if (items.length === 0) return null;
  return createPortal(
    <div
      role="status"
      aria-live="polite"
      className="pointer-events-none fixed inset-x-0 bottom-24 z-[70] flex flex-col items-center gap-2 px-4"
    >
      {items.map((item) => (
        <div
          key={item.id}
          data-tone={item.tone}
          className={cn(
            'max-w-[min(90vw,480px)] rounded-full px-4 py-2 text-center text-[12.5px] font-medium shadow-pop',
            item.tone === 'error' ? 'bg-danger text-white' : 'bg-fg text-app',
          )}
        >
          {item.text}
        </div>
      ))}
    </div>,
    document.body,
  );
}

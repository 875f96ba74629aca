import { useEffect, useRef, useState } from 'react';
import { TAB_NAME_MAX } from './pageModel';

/** The inline rename field of a tab; it commits or cancels once only. */
export function TabNameInput({
  value,
  onDone,
  onCancel,
}: {
  value: string;
  onDone: (text: string) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState(value.slice(0, TAB_NAME_MAX));
  const ref = useRef<HTMLInputElement>(null);
  const settled = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (commit: boolean) => {
    if (settled.current) return;
    settled.current = true;
    if (commit) onDone(ref.current?.value ?? text);
    else onCancel();
  };
  return (
    <input
      ref={ref}
      aria-label="Nome do dashboard"
      maxLength={TAB_NAME_MAX}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          finish(true);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          e.nativeEvent.stopImmediatePropagation();
          finish(false);
        }
      }}
      className="h-8 w-40 rounded-md border border-primary-400 bg-surface px-2 text-[13px] text-fg outline-none"
    />
  );
}

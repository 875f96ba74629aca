import { useState, type KeyboardEvent } from 'react';
import { Button } from '../../core/ui/Button';
import { Kbd } from '../../core/ui/Kbd';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import {
  DEFAULT_SHORTCUTS,
  SHORTCUT_ACTIONS,
  shortcutFromEvent,
  useShortcutsStore,
  type ShortcutAction,
  type ShortcutActionInfo,
} from '../../phone/call-ui/shortcuts';
import { ToggleRow } from './SettingsParts';

export function conflictText(combination: string, holder: ShortcutActionInfo): string {
  return `${combination} já é usado por "${holder.label}".`;
}

/** The action other than `action` that already answers to `combination`, if any. */
export function conflictingAction(
  bindings: Readonly<Record<ShortcutAction, string>>,
  action: ShortcutAction,
  combination: string,
): ShortcutActionInfo | null {
  return SHORTCUT_ACTIONS.find((a) => a.action !== action && bindings[a.action] === combination) ?? null;
}

function groupsInOrder(): { group: string; actions: ShortcutActionInfo[] }[] {
  const groups: { group: string; actions: ShortcutActionInfo[] }[] = [];
  for (const info of SHORTCUT_ACTIONS) {
    let entry = groups.find((g) => g.group === info.group);
    if (!entry) {
      entry = { group: info.group, actions: [] };
      groups.push(entry);
    }
    entry.actions.push(info);
  }
  return groups;
}

export function ShortcutsEditor() {
  const enabled = useShortcutsStore((s) => s.enabled);
  const bindings = useShortcutsStore((s) => s.bindings);
  const setEnabled = useShortcutsStore((s) => s.setEnabled);
  const setBinding = useShortcutsStore((s) => s.setBinding);
  const resetBindings = useShortcutsStore((s) => s.resetBindings);
  const [capturing, setCapturing] = useState<ShortcutAction | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  const stopCapture = () => {
    setCapturing(null);
    setMessage(null);
  };

  const onKeyDown = (action: ShortcutAction, event: KeyboardEvent<HTMLButtonElement>) => {
    if (capturing !== action) return;
    // While capturing, no key reaches the page: Enter must not press the button, Ctrl+K must not search.
    event.preventDefault();
    event.stopPropagation();
    const { key, ctrlKey, metaKey, altKey, shiftKey } = event;
    if (key === 'Escape' && !ctrlKey && !metaKey && !altKey && !shiftKey) {
      stopCapture();
      return;
    }
    const combination = shortcutFromEvent(event);
    if (!combination) return;
    const holder = conflictingAction(bindings, action, combination);
    if (holder) {
      setMessage(conflictText(combination, holder));
      return;
    }
    setBinding(action, combination);
    stopCapture();
  };

  const changed = SHORTCUT_ACTIONS.some((a) => bindings[a.action] !== DEFAULT_SHORTCUTS[a.action]);

  return (
    <div>
      <ToggleRow label="Habilitar atalhos de teclado" checked={enabled} onChange={setEnabled} />
      <p className="pb-2 text-[12px] leading-snug text-fg-3">
        Os atalhos não disparam enquanto você digita em um campo de texto. Esc sempre fecha painéis e cancela
        a consulta.
      </p>
      {enabled ? (
        <div className="flex flex-col gap-3 pt-1">
          {groupsInOrder().map(({ group, actions }) => (
            <div key={group}>
              <h4 className="pb-1 text-[11px] font-semibold uppercase tracking-wide text-fg-3">{group}</h4>
              <ul>
                {actions.map((info) => {
                  const active = capturing === info.action;
                  return (
                    <li
                      key={info.action}
                      data-shortcut={info.action}
                      className="flex items-center justify-between gap-3 py-1"
                    >
                      <span className="min-w-0 text-[13px] text-fg">
                        {info.label}
                        {info.hint ? <span className="text-fg-3">{` · ${info.hint}`}</span> : null}
                      </span>
                      <button
                        type="button"
                        title={active ? 'Pressione a nova combinação (Esc cancela)' : 'Clique para alterar'}
                        aria-pressed={active}
                        onClick={() =>
                          active ? stopCapture() : (setCapturing(info.action), setMessage(null))
                        }
                        onKeyDown={(e) => onKeyDown(info.action, e)}
                        onBlur={() => {
                          if (active) stopCapture();
                        }}
                        className={cn(
                          'shrink-0 rounded-md px-1.5 py-1 text-[12.5px] transition-colors',
                          FOCUS_RING,
                          active ? 'bg-selected text-primary-700 dark:text-primary-300' : 'hover:bg-hover',
                        )}
                      >
                        {active ? 'Pressione as teclas…' : <Kbd>{bindings[info.action]}</Kbd>}
                      </button>
                    </li>
                  );
                })}
              </ul>
            </div>
          ))}
          {message ? (
            <p role="alert" className="text-[12.5px] text-danger">
              {message}
            </p>
          ) : null}
          {changed ? (
            <div>
              <Button
                size="sm"
                onClick={() => {
                  resetBindings();
                  setMessage(null);
                }}
              >
                Restaurar padrão
              </Button>
            </div>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

import { useState, type ReactNode } from 'react';
import { Copy, Forward, Pin, PinOff, Plus, Reply, Star, StarOff, Trash2 } from 'lucide-react';
import { AnchoredMenu } from '../../core/ui/AnchoredMenu';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { Modal } from '../../core/ui/Modal';
import { cn } from '../../core/ui/cn';
import type { MenuAnchor } from '../../core/ui/placeMenu';
import type { MessageAction } from '../model/messageRules';
import { QUICK_REACTIONS } from '../model/reactions';
import { EmojiPicker } from '../composer/EmojiPicker';

export interface MessageMenuTarget {
  messageId: number;
  anchor: MenuAnchor;
  anchorEl?: Element | null;
  align?: 'start' | 'end';
  keyboard?: boolean;
  only?: 'react';
}

export const MESSAGE_ACTION_ITEMS: Record<
  Exclude<MessageAction, 'react'>,
  { label: string; icon: ReactNode }
> = {
  reply: { label: 'Responder', icon: <Reply size={15} aria-hidden="true" /> },
  copy: { label: 'Copiar texto', icon: <Copy size={15} aria-hidden="true" /> },
  forward: { label: 'Encaminhar…', icon: <Forward size={15} aria-hidden="true" /> },
  pin: { label: 'Fixar', icon: <Pin size={15} aria-hidden="true" /> },
  unpin: { label: 'Desafixar', icon: <PinOff size={15} aria-hidden="true" /> },
  star: { label: 'Favoritar', icon: <Star size={15} aria-hidden="true" /> },
  unstar: { label: 'Tirar das favoritas', icon: <StarOff size={15} aria-hidden="true" /> },
  delete: { label: 'Apagar…', icon: <Trash2 size={15} aria-hidden="true" /> },
};

export function QuickReactionBar({
  mine,
  large,
  onReact,
  onMore,
}: {
  mine: string | null;
  large: boolean;
  onReact(emoji: string): void;
  onMore(): void;
}) {
  const size = large ? 'h-11 w-11 text-[24px]' : 'h-9 w-9 text-[20px]';
  return (
    <div role="group" aria-label="Reagir" className="flex items-center justify-between gap-0.5 px-1 py-1">
      {QUICK_REACTIONS.map((emoji) => (
        <button
          key={emoji}
          type="button"
          role="menuitemcheckbox"
          title={mine === emoji ? 'Tirar a reação' : `Reagir com ${emoji}`}
          aria-checked={mine === emoji}
          onClick={() => onReact(emoji)}
          className={cn(
            'flex items-center justify-center rounded-full hover:bg-hover',
            size,
            mine === emoji && 'bg-selected',
          )}
        >
          {emoji}
        </button>
      ))}
      <button
        type="button"
        role="menuitem"
        title="Mais emojis"
        aria-label="Mais emojis"
        onClick={onMore}
        className={cn(
          'flex items-center justify-center rounded-full text-fg-2 hover:bg-hover',
          large ? 'h-11 w-11' : 'h-9 w-9',
        )}
      >
        <Plus size={large ? 20 : 16} aria-hidden="true" />
      </button>
    </div>
  );
}

export interface MessageActionMenuProps {
  target: MessageMenuTarget;
  actions: MessageAction[];
  copyTranscript: boolean;
  compact: boolean;
  myReaction?: string | null;
  onReact?: (emoji: string) => void;
  onAction(action: MessageAction): void;
  onClose(): void;
}

export function MessageActionMenu(props: MessageActionMenuProps) {
  const { target, actions, compact, onReact } = props;
  const [picker, setPicker] = useState(false);
  const reactions = actions.includes('react') && Boolean(onReact);
  const entries =
    target.only === 'react'
      ? []
      : (actions.filter((a) => a !== 'react') as Exclude<MessageAction, 'react'>[]);
  if (!reactions && entries.length === 0) return null;
  const label = (a: Exclude<MessageAction, 'react'>) =>
    a === 'copy' && props.copyTranscript ? 'Copiar transcrição' : MESSAGE_ACTION_ITEMS[a].label;

  const pickerView = (
    <EmojiPicker
      onPick={(emoji) => onReact?.(emoji)}
      width={compact ? '100%' : 300}
      height={compact ? 380 : 360}
    />
  );
  const rows = entries.map((a, i) => (
    <div key={a}>
      {a === 'delete' && i > 0 && <MenuDivider />}
      <MenuItem
        icon={MESSAGE_ACTION_ITEMS[a].icon}
        danger={a === 'delete'}
        className={compact ? 'h-12 text-[14.5px]' : undefined}
        onClick={() => props.onAction(a)}
      >
        {label(a)}
      </MenuItem>
    </div>
  ));
  const content = picker ? (
    pickerView
  ) : (
    <>
      {reactions && (
        <QuickReactionBar
          mine={props.myReaction ?? null}
          large={compact}
          onReact={(e) => onReact?.(e)}
          onMore={() => setPicker(true)}
        />
      )}
      {reactions && entries.length > 0 && <MenuDivider />}
      {rows}
    </>
  );

  if (compact) {
    return (
      <Modal open onClose={props.onClose}>
        <div role="menu" aria-label="Ações da mensagem" className="p-2" data-testid="message-sheet">
          {content}
        </div>
      </Modal>
    );
  }
  return (
    <AnchoredMenu
      anchor={target.anchor}
      anchorEl={target.anchorEl}
      align={target.align}
      focusFirst={target.keyboard}
      onClose={props.onClose}
      label={target.only === 'react' ? 'Reagir' : 'Ações da mensagem'}
      className={picker ? 'w-[302px]' : reactions ? 'w-[284px]' : 'w-[220px]'}
    >
      {content}
    </AnchoredMenu>
  );
}

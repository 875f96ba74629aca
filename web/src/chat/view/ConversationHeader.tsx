/**
 * The open conversation's header: back, avatar, name and subtitle, reopening a closed customer conversation,
 * calling, searching, the details panel, and the menu of what can be done with the conversation (which
 * opens the view's panels to delete it, close its session or transfer it).
 */
import { useState } from 'react';
import {
  ArrowLeftRight,
  ChevronLeft,
  EllipsisVertical,
  PanelRight,
  Phone,
  RotateCcw,
  Search,
  Trash2,
  Users,
  X,
} from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { Popover } from '../../core/ui/Popover';
import { conversationChannel } from '../model/channels';
import { ChannelBadge } from '../model/ChannelBadge';
import { ConversationAvatar } from '../model/ConversationAvatar';

import { subtitleOf } from './conversationSubtitle';
import type { ConversationViewProps } from './ConversationView';

export type ConversationPanel = 'none' | 'delete' | 'close' | 'transfer';

export interface ConversationHeaderProps extends ConversationViewProps {
  channel: ReturnType<typeof conversationChannel>;
  external: boolean;
  compact: boolean;
  canReopen: boolean;
  canManage: boolean;
  onPanel: (panel: ConversationPanel) => void;
}

export function ConversationHeader(props: ConversationHeaderProps) {
  const { conversation, channel, external, compact, canReopen, canManage, onPanel } = props;
  const [menuOpen, setMenuOpen] = useState(false);
  const menuEntry = (fn?: () => void) => () => {
    setMenuOpen(false);
    fn?.();
  };
  return (
    <header className="flex h-[56px] shrink-0 items-center gap-2 border-b border-line bg-surface px-3">
      {props.onBack && (
        <IconButton title="Voltar às conversas" aria-label="Voltar às conversas" onClick={props.onBack}>
          <ChevronLeft size={18} aria-hidden="true" />
        </IconButton>
      )}
      <ConversationAvatar conversation={conversation} size={36} presence={props.presence ?? undefined} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <h2
            className="truncate text-[14.5px] font-semibold text-fg"
            data-clip-check
            title={conversation.name}
          >
            {conversation.name}
          </h2>
          {external && <ChannelBadge channel={channel} />}
        </div>
        <div className="truncate text-[11.5px] text-fg-3" data-testid="conversation-subtitle">
          {subtitleOf(props, external)}
        </div>
      </div>
      {canReopen && (
        <Button
          variant="primary"
          size="sm"
          loading={props.reopening}
          icon={<RotateCcw size={14} aria-hidden="true" />}
          title={
            channel === 'whatsapp'
              ? 'Ainda dentro da janela de 24h · inicia um novo atendimento com você'
              : 'Inicia um novo atendimento com você'
          }
          onClick={props.onReopenConversation}
        >
          {!compact && 'Reabrir conversa'}
        </Button>
      )}
      {props.showCall && (
        <IconButton
          title={props.callEnabled ? 'Ligar' : 'Telefonia desconectada'}
          aria-label={props.callEnabled ? 'Ligar' : 'Telefonia desconectada'}
          disabled={!props.callEnabled}
          onClick={props.onCall}
        >
          <Phone size={16} aria-hidden="true" />
        </IconButton>
      )}
      {!compact && (
        <IconButton
          title="Buscar em todas as conversas"
          aria-label="Buscar em todas as conversas"
          onClick={props.onSearch}
        >
          <Search size={16} aria-hidden="true" />
        </IconButton>
      )}
      <IconButton
        title={props.detailsOpen ? 'Ocultar detalhes' : 'Mostrar detalhes'}
        aria-label={props.detailsOpen ? 'Ocultar detalhes' : 'Mostrar detalhes'}
        active={props.detailsOpen}
        aria-pressed={props.detailsOpen}
        onClick={props.onToggleDetails}
      >
        <PanelRight size={16} aria-hidden="true" />
      </IconButton>
      <div className="relative">
        <IconButton
          title="Mais opções"
          aria-label="Mais opções"
          active={menuOpen}
          onClick={() => setMenuOpen((v) => !v)}
        >
          <EllipsisVertical size={16} aria-hidden="true" />
        </IconButton>
        <Popover open={menuOpen} onClose={() => setMenuOpen(false)} align="right" className="w-[230px] p-1">
          <div role="menu" aria-label="Opções da conversa">
            {conversation.type === 'group' && (
              <MenuItem
                icon={<Users size={15} aria-hidden="true" />}
                onClick={menuEntry(props.onShowParticipants)}
              >
                Participantes
              </MenuItem>
            )}
            <MenuItem icon={<Search size={15} aria-hidden="true" />} onClick={menuEntry(props.onSearch)}>
              Buscar em todas as conversas
            </MenuItem>
            <MenuDivider />
            {canManage && props.onTransfer && (
              <MenuItem
                icon={<ArrowLeftRight size={15} aria-hidden="true" />}
                onClick={menuEntry(() => onPanel('transfer'))}
              >
                Transferir…
              </MenuItem>
            )}
            {external && !conversation.is_closed ? (
              canManage && props.onCloseSession ? (
                <MenuItem
                  icon={<X size={15} className="text-warn" aria-hidden="true" />}
                  disabled={props.closing}
                  onClick={menuEntry(() => onPanel('close'))}
                >
                  Encerrar atendimento…
                </MenuItem>
              ) : (
                <MenuItem
                  icon={<X size={15} className="text-warn" aria-hidden="true" />}
                  disabled={props.closing}
                  onClick={menuEntry(props.onCloseConversation)}
                >
                  Encerrar conversa
                </MenuItem>
              )
            ) : (
              <MenuItem
                danger
                icon={<Trash2 size={15} aria-hidden="true" />}
                onClick={menuEntry(() => onPanel('delete'))}
              >
                Excluir conversa
              </MenuItem>
            )}
          </div>
        </Popover>
      </div>
    </header>
  );
}

/**
 * The bars that stand between the open conversation's header and its thread: the question before it is
 * deleted, the mark of a past session being read, and the question before a pin replaces the oldest one.
 */
import { History, Pin } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import type { ChatSession } from '../../session/records/chat';
import { sessionAssigneeLabel, sessionStatusLabel, sessionTimeRange } from '../model/sessions';

export function DeleteConversationBar({
  deleting,
  onDelete,
  onCancel,
}: {
  deleting?: boolean;
  onDelete: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="flex shrink-0 items-center gap-2 border-b border-line bg-danger-soft px-3 py-2 text-[12.5px] text-danger">
      <span className="flex-1">Excluir esta conversa? Todas as mensagens serão perdidas.</span>
      <Button size="sm" variant="danger" loading={deleting} onClick={onDelete}>
        Excluir
      </Button>
      <Button size="sm" variant="ghost" onClick={onCancel}>
        Cancelar
      </Button>
    </div>
  );
}

export function PastSessionBar({
  session,
  onBackToCurrent,
}: {
  session: ChatSession;
  onBackToCurrent?: () => void;
}) {
  return (
    <div className="flex shrink-0 items-center gap-2 border-b border-line bg-warn-soft px-3 py-1.5 text-[12px] text-warn">
      <History size={14} aria-hidden="true" />
      <span className="min-w-0 flex-1 truncate">
        Atendimento anterior · {sessionTimeRange(session)} · {sessionAssigneeLabel(session)} ·{' '}
        {sessionStatusLabel(session)}
      </span>
      {onBackToCurrent && (
        <Button size="sm" variant="secondary" onClick={onBackToCurrent}>
          Voltar ao atual
        </Button>
      )}
    </div>
  );
}

export function PinReplaceBar({
  limit,
  pinning,
  onReplace,
  onCancel,
}: {
  limit: number;
  pinning: boolean;
  onReplace: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="flex shrink-0 items-center gap-2 border-b border-line bg-warn-soft px-3 py-1.5 text-[12.5px] text-warn">
      <Pin size={14} aria-hidden="true" />
      <span className="min-w-0 flex-1">
        A conversa já tem {limit} mensagens fixadas. Fixar esta no lugar da mais antiga?
      </span>
      <Button size="sm" variant="primary" loading={pinning} onClick={onReplace}>
        Substituir
      </Button>
      <Button size="sm" variant="ghost" disabled={pinning} onClick={onCancel}>
        Cancelar
      </Button>
    </div>
  );
}

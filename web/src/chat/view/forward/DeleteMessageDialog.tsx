import { useState, type ReactNode } from 'react';
import { LoaderCircle, Trash2 } from 'lucide-react';
import { portalApi } from '../../../auth/portalApi';
import { Button } from '../../../core/ui/Button';
import { DialogFrame } from '../../../core/ui/DialogFrame';
import { Modal } from '../../../core/ui/Modal';
import { showFlash } from '../../../core/ui/flash';
import type { ChatMessage } from '../../../session/records/chat';
import { apiErrorInfo, chatActionErrorText } from '../../model/errors';
import { deleteOptions } from '../../model/messageRules';

export type DeleteScope = 'everyone' | 'me';

export interface DeleteMessageDialogProps {
  message: ChatMessage;
  mine: boolean;
  hours: number;
  compact: boolean;
  onClose(): void;
  onDeleted(scope: DeleteScope, deletedAt: string | null): void;
}

function DeleteOptionButton(props: {
  title: string;
  description: ReactNode;
  busy: boolean;
  disabled: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      disabled={props.disabled}
      onClick={props.onClick}
      className="flex w-full items-start gap-3 rounded-xl border border-line px-3 py-2.5 text-left hover:bg-hover disabled:opacity-50"
    >
      {props.busy ? (
        <LoaderCircle size={18} className="mt-0.5 shrink-0 animate-spin text-danger" aria-hidden="true" />
      ) : (
        <Trash2 size={18} className="mt-0.5 shrink-0 text-danger" aria-hidden="true" />
      )}
      <span className="min-w-0">
        <span className="block text-[13.5px] font-semibold text-danger">{props.title}</span>
        <span className="block text-[12px] text-fg-2">{props.description}</span>
      </span>
    </button>
  );
}

export function DeleteMessageDialog(props: DeleteMessageDialogProps) {
  const { message, onClose } = props;
  // The 48-hour rule is judged once, at the opening: the choice shown does not change under the pointer.
  const [openedAt] = useState(() => Date.now());
  const [sending, setSending] = useState<DeleteScope | null>(null);
  const options = deleteOptions(message, { mine: props.mine, now: openedAt, hours: props.hours });

  const remove = async (scope: DeleteScope) => {
    if (sending) return;
    setSending(scope);
    try {
      const answer = await portalApi.chatDeleteMessage(message.id, scope);
      const at = (answer?.data as { deleted_at?: string } | undefined)?.deleted_at ?? null;
      props.onDeleted(scope, at);
      onClose();
    } catch (error) {
      const info = apiErrorInfo(error);
      showFlash(chatActionErrorText('delete', info.code, info.message), 'error');
      setSending(null);
    }
  };

  const body = (
    <div className="flex flex-col gap-2 px-5 pb-2">
      {options.everyone === 'ok' && (
        <DeleteOptionButton
          title="Apagar para todos"
          description='Some para todos da conversa; no lugar fica "Mensagem apagada".'
          busy={sending === 'everyone'}
          disabled={sending !== null}
          onClick={() => void remove('everyone')}
        />
      )}
      <DeleteOptionButton
        title="Apagar para mim"
        description={
          message.deleted
            ? 'Tira o aviso "Mensagem apagada" só da sua conversa.'
            : 'Some só para você, em todos os seus aparelhos; os outros continuam vendo.'
        }
        busy={sending === 'me'}
        disabled={sending !== null}
        onClick={() => void remove('me')}
      />
      {options.everyone === 'expired' && (
        <p className="text-[12px] text-fg-3">
          Apagar para todos só vale até {props.hours} horas depois do envio.
        </p>
      )}
    </div>
  );
  const footer = (
    <Button variant="ghost" data-autofocus disabled={sending !== null} onClick={onClose}>
      Cancelar
    </Button>
  );
  if (props.compact)
    return (
      <Modal open onClose={onClose} title="Apagar mensagem?">
        {body}
        <div className="sticky bottom-0 flex justify-end border-t border-line bg-surface px-4 py-3">
          {footer}
        </div>
      </Modal>
    );
  return (
    <DialogFrame open onClose={onClose} title="Apagar mensagem?" className="max-w-[400px]" footer={footer}>
      {body}
    </DialogFrame>
  );
}

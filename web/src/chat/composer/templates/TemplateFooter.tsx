import { useState } from 'react';
import { SendHorizontal, TriangleAlert } from 'lucide-react';
import { portalApi } from '../../../auth/portalApi';
import { Button } from '../../../core/ui/Button';
import type { ChatConversation, ChatMessage } from '../../../session/records/chat';
import { useSessionStore } from '../../../session/sessionStore';
import { reloadConversationList } from '../../state/chatEvents';
import { TemplateForm, useTemplates } from './TemplateForm';
import {
  buildTemplateParams,
  emptyTemplateValues,
  validateTemplateValues,
  type TemplateValues,
} from './templateModel';
import { refusalText } from '../../../core/format/serverText';

export interface OutboundResult {
  conversation: ChatConversation;
  message: ChatMessage;
}

export const TEMPLATE_SEND_FAILED = 'Não foi possível enviar o modelo. Tente de novo.';

/** The sent template joins its conversation's thread and the list is brought up to date. */
export function applyOutboundResult(result: OutboundResult): void {
  const message = result.message;
  const id = result.conversation?.id ?? message?.conversation_id;
  if (message && id != null) {
    useSessionStore
      .getState()
      .updateChatMessages(id, (list) =>
        list.some((m) => m.id === message.id) ? list : [...list, message].sort((a, b) => a.id - b.id),
      );
  }
  reloadConversationList().catch(() => undefined);
}

export interface TemplateFooterProps {
  conversation: ChatConversation;
  closed: boolean;
  onSent?: (result: OutboundResult) => void;
}

export function TemplateFooter({ conversation, closed, onSent }: TemplateFooterProps) {
  const [open, setOpen] = useState(false);
  const [templateId, setTemplateId] = useState<number | null>(null);
  const [values, setValues] = useState<TemplateValues>(emptyTemplateValues);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const channelId = conversation.metadata?.channel_id ?? null;
  const phone = conversation.metadata?.external_phone ?? '';
  const reachable = channelId != null && phone !== '';
  const { templates, loading, error: loadError } = useTemplates(open && reachable ? channelId : null);
  const template = templates.find((t) => t.id === templateId) ?? null;

  const choose = (id: number | null) => {
    setTemplateId(id);
    setValues(emptyTemplateValues());
  };

  const send = async () => {
    if (!template || !reachable || sending || !onSent) return;
    const invalid = validateTemplateValues(template.variables, values);
    if (invalid) {
      setError(invalid);
      return;
    }
    setError(null);
    setSending(true);
    try {
      const answer = await portalApi.chatOutbound({
        channel_id: channelId,
        template_id: template.id,
        phone,
        ...(conversation.name ? { customer_name: conversation.name } : {}),
        params: buildTemplateParams(template.variables, values),
      });
      if (answer?.data) {
        onSent(answer.data as OutboundResult);
        setOpen(false);
        choose(null);
      }
    } catch (e) {
      setError(refusalText(e, 'chat_template') || TEMPLATE_SEND_FAILED);
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="shrink-0 border-t border-line bg-surface px-3 py-2" data-testid="template-footer">
      <div className="flex items-center gap-2 rounded-lg bg-warn-soft px-3 py-2 text-[12.5px] text-warn">
        <TriangleAlert size={15} className="shrink-0" aria-hidden="true" />
        <span className="min-w-0 flex-1">
          {closed
            ? 'Conversa encerrada e fora da janela de 24 h — só um modelo chega ao cliente'
            : 'Fora da janela de 24 h — envie um modelo'}
        </span>
        {!open && onSent && (
          <Button
            variant="primary"
            size="sm"
            disabled={!reachable}
            title={
              reachable ? undefined : 'Conversa sem número registrado: abra uma nova conversa por modelo'
            }
            onClick={() => setOpen(true)}
          >
            Enviar modelo…
          </Button>
        )}
      </div>
      {open && (
        <div className="mt-2 flex flex-col gap-2">
          {loadError && <div className="text-[12px] text-danger">{loadError}</div>}
          <TemplateForm
            templates={templates}
            loading={loading}
            templateId={templateId}
            onTemplateChange={choose}
            values={values}
            onValuesChange={setValues}
          />
          {error && (
            <div className="text-[12px] text-danger" role="alert">
              {error}
            </div>
          )}
          <div className="flex justify-end gap-2">
            <Button
              size="sm"
              variant="ghost"
              disabled={sending}
              onClick={() => {
                setOpen(false);
                setError(null);
              }}
            >
              Cancelar
            </Button>
            <Button
              size="sm"
              variant="primary"
              loading={sending}
              icon={<SendHorizontal size={14} aria-hidden="true" />}
              disabled={!reachable || !template || sending || !onSent}
              onClick={() => void send()}
            >
              Enviar
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}

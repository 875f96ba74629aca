import { useEffect, useMemo, useRef, useState } from 'react';
import { Check, Forward, Search, X } from 'lucide-react';
import { portalApi } from '../../../auth/portalApi';
import { Avatar } from '../../../core/ui/Avatar';
import { Button } from '../../../core/ui/Button';
import { DialogFrame } from '../../../core/ui/DialogFrame';
import { Modal } from '../../../core/ui/Modal';
import { cn } from '../../../core/ui/cn';
import { showFlash } from '../../../core/ui/flash';
import type { ChatConversation, ChatMessage } from '../../../session/records/chat';
import { readContacts } from '../../../session/records/contact';
import { useSessionStore } from '../../../session/sessionStore';
import { CheckBox } from '../../composer/CheckBox';
import { normalizeChannel } from '../../model/channels';
import { ConversationAvatar } from '../../model/ConversationAvatar';
import { forwardResultText } from '../../model/messageRules';
import { messagePreviewText, senderLabel, toReplyPreview } from '../../model/previews';
import { reloadConversationList } from '../../state/chatEvents';
import {
  buildForwardTargets,
  filterForwardTargets,
  forwardBlockReason,
  forwardOutcome,
  type ForwardResult,
  type ForwardTarget,
} from './forwardTargets';
import { refusalText } from '../../../core/format/serverText';
import { useSteadyList } from '../../../core/ui/steadyList';

export interface ForwardDialogProps {
  message: ChatMessage;
  conversation: ChatConversation;
  sipExtension: string;
  myAgentNumber?: string | null;
  limit: number;
  compact: boolean;
  onClose(): void;
  onForwarded(conversationIds: number[]): void;
}

const FORWARD_FAILED = 'Não foi possível encaminhar';
const TARGET_GONE = 'Não pode mais receber esta mensagem';
const targetKey = (t: ForwardTarget) => t.key;

export function ForwardDialog(props: ForwardDialogProps) {
  const { message, conversation, limit, onClose } = props;
  const conversations = useSessionStore((s) => s.chatConversations);
  const contacts = useSessionStore((s) => s.contacts);
  const internalSource = normalizeChannel(conversation.channel_type) === 'internal';
  const hasFile = (message.attachments ?? []).length > 0;
  const [search, setSearch] = useState('');
  const [selected, setSelected] = useState<string[]>([]);
  const [sending, setSending] = useState(false);
  const [results, setResults] = useState<{ result: ForwardResult; name: string }[] | null>(null);

  const contactsAsked = useRef(false);
  useEffect(() => {
    if (!internalSource || contacts.length > 0 || contactsAsked.current) return;
    contactsAsked.current = true;
    portalApi.contacts().then(
      (answer) => {
        const contacts = readContacts(answer?.data);
        if (contacts) useSessionStore.getState().setContacts(contacts);
      },
      () => undefined,
    );
  }, [internalSource, contacts.length]);

  const now = useMemo(() => Date.now(), []);
  const all = useMemo(
    () =>
      buildForwardTargets({
        conversations,
        contacts,
        internalSource,
        hasFile,
        sipExtension: props.sipExtension,
        myAgentNumber: props.myAgentNumber,
        now,
      }),
    [conversations, contacts, internalSource, hasFile, props.sipExtension, props.myAgentNumber, now],
  );
  // The rows keep the order and places they were drawn in while the dialog is open: a message arriving in
  // a listed conversation moves it to the top of the live list, and a press aimed at one customer's row
  // would forward to another's. The search field is where the agent asks for a fresh order.
  const steady = useSteadyList(all, targetKey, search);
  const shown = filterForwardTargets(
    steady.map(({ item, gone }) => (gone ? { ...item, disabled: TARGET_GONE } : item)),
    search,
  );

  const toggle = (key: string) =>
    setSelected((list) =>
      list.includes(key) ? list.filter((k) => k !== key) : list.length >= limit ? list : [...list, key],
    );

  const send = async () => {
    if (sending || selected.length === 0) return;
    setSending(true);
    try {
      const names = new Map<number, string>();
      const ids: number[] = [];
      for (const key of selected) {
        const target = all.find((t) => t.key === key);
        if (!target) continue;
        if (target.conversation) {
          ids.push(target.conversation.id);
          names.set(target.conversation.id, target.name);
        } else if (target.contact) {
          const answer = await portalApi.chatCreateConversation({
            type: 'direct',
            participants: [target.contact.id],
          });
          const created = answer?.data as ChatConversation | undefined;
          if (!created) continue;
          ids.push(created.id);
          names.set(created.id, target.name);
        }
      }
      const answer = await portalApi.chatForwardMessage(message.id, ids);
      reloadConversationList().catch(() => undefined);
      const list = (answer?.data as { results?: ForwardResult[] } | undefined)?.results;
      const got = Array.isArray(list) ? list : [];
      const delivered = got.filter((r) => r.message_id != null).map((r) => Number(r.conversation_id));
      if (delivered.length > 0) props.onForwarded(delivered);
      const outcome = forwardOutcome(got);
      if (outcome === 'all') {
        showFlash(
          got.length === 1 ? 'Mensagem encaminhada' : `Mensagem encaminhada para ${got.length} conversas`,
        );
        onClose();
      } else if (got.length === 0) {
        showFlash(FORWARD_FAILED, 'error');
      } else {
        setResults(
          got.map((r) => ({
            result: r,
            name: names.get(Number(r.conversation_id)) ?? `Conversa ${r.conversation_id}`,
          })),
        );
      }
    } catch (error) {
      showFlash(refusalText(error, 'chat_forward') || FORWARD_FAILED, 'error');
    } finally {
      setSending(false);
    }
  };

  const preview = toReplyPreview(message);
  const title = 'Encaminhar mensagem';
  const footer = results ? (
    <Button variant="primary" onClick={onClose}>
      Fechar
    </Button>
  ) : (
    <>
      <Button variant="ghost" disabled={sending} onClick={onClose}>
        Cancelar
      </Button>
      <Button
        variant="primary"
        loading={sending}
        disabled={selected.length === 0}
        icon={<Forward size={15} aria-hidden="true" />}
        onClick={() => void send()}
      >
        Encaminhar{selected.length > 1 ? ` (${selected.length})` : ''}
      </Button>
    </>
  );

  const body = results ? (
    <div role="status" className="px-5 pb-3">
      <p className="mb-2 text-[13px] font-medium text-fg">Algumas conversas não receberam a mensagem:</p>
      <ul className="flex flex-col gap-1.5" data-testid="forward-results">
        {results.map(({ result, name }) => {
          const ok = result.message_id != null;
          return (
            <li key={result.conversation_id} className="flex items-start gap-2 text-[12.5px]">
              {ok ? (
                <Check size={15} className="mt-0.5 shrink-0 text-ok" aria-label="Entregue" />
              ) : (
                <X size={15} className="mt-0.5 shrink-0 text-danger" aria-label="Não entregue" />
              )}
              <span className="min-w-0">
                <span className="font-medium text-fg">{name}</span>
                <span className="text-fg-2"> · {forwardResultText(!ok, result.message)}</span>
              </span>
            </li>
          );
        })}
      </ul>
    </div>
  ) : (
    <div className="flex min-h-0 flex-col gap-2 px-5 pb-2">
      <div className="rounded-lg border-l-[3px] border-primary-500 bg-surface-2 px-2.5 py-1.5">
        <div className="text-[12px] font-semibold text-fg">
          {senderLabel(preview, props.sipExtension, conversation.name)}
        </div>
        <div className="line-clamp-2 text-[12px] text-fg-2">{messagePreviewText(preview)}</div>
      </div>
      <label className="flex items-center gap-2 rounded-lg border border-line bg-surface px-2.5 py-1.5">
        <Search size={14} className="shrink-0 text-fg-3" aria-hidden="true" />
        <input
          className="min-w-0 flex-1 bg-transparent text-[13px] text-fg outline-none placeholder:text-fg-3"
          placeholder={internalSource ? 'Buscar conversa ou contato…' : 'Buscar atendimento…'}
          aria-label={internalSource ? 'Buscar conversa ou contato…' : 'Buscar atendimento…'}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </label>
      <div className="text-[11.5px] text-fg-3">
        {internalSource ? 'Conversas e contatos do Chat' : 'Atendimentos com você'} · {selected.length} de{' '}
        {limit}
      </div>
      {shown.length === 0 ? (
        <div className="py-4 text-center text-[12.5px] text-fg-3">
          {internalSource
            ? 'Nenhuma conversa encontrada'
            : 'Nenhum atendimento com você pode receber esta mensagem agora'}
        </div>
      ) : (
        <div
          role="listbox"
          aria-label="Destinos"
          aria-multiselectable="true"
          className="max-h-[320px] min-h-0 overflow-y-auto"
        >
          {shown.map((t) => {
            const on = selected.includes(t.key);
            // A chosen row that can no longer receive may still be unchosen.
            const blocked = on && t.disabled === TARGET_GONE ? null : forwardBlockReason(t, selected, limit);
            return (
              <div
                key={t.key}
                role="option"
                aria-selected={on}
                aria-disabled={blocked !== null}
                title={blocked ?? undefined}
                data-target-key={t.key}
                // Each option takes the focus, and Space or Enter picks it as a click does.
                tabIndex={0}
                onClick={() => {
                  if (!blocked) toggle(t.key);
                }}
                onKeyDown={(event) => {
                  if (event.key !== ' ' && event.key !== 'Enter') return;
                  event.preventDefault();
                  if (!blocked) toggle(t.key);
                }}
                className={cn(
                  'flex items-center gap-2.5 rounded-lg px-2 py-1.5 outline-none focus-visible:ring-2 focus-visible:ring-primary-400',
                  blocked ? 'cursor-not-allowed opacity-60' : 'cursor-pointer hover:bg-hover',
                )}
              >
                <CheckBox on={on} />
                {t.conversation ? (
                  <ConversationAvatar conversation={t.conversation} size={30} />
                ) : (
                  <Avatar name={t.name} size={30} />
                )}
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-[13px] font-medium text-fg">{t.name}</span>
                  <span
                    className={cn('block truncate text-[11.5px]', t.disabled ? 'text-warn' : 'text-fg-3')}
                  >
                    {t.disabled ?? t.sub}
                  </span>
                </span>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );

  if (props.compact)
    return (
      <Modal open onClose={onClose} title={title}>
        {body}
        <div className="sticky bottom-0 flex justify-end gap-2 border-t border-line bg-surface px-4 py-3">
          {footer}
        </div>
      </Modal>
    );
  return (
    <DialogFrame open onClose={onClose} title={title} footer={footer}>
      {body}
    </DialogFrame>
  );
}

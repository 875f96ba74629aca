import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Lock, Mic, Paperclip, Reply, SendHorizontal, Smile, X } from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import { Popover } from '../../core/ui/Popover';
import { useIsCompact } from '../../core/ui/useIsCompact';
import type { ChatLock, ReplyPreview } from '../../session/records/chat';
import { messagePreviewText } from '../model/previews';
import { EmojiPicker } from './EmojiPicker';
import { VoiceRecorder } from './voice/VoiceRecorder';

export const ATTACHMENT_ACCEPT = 'image/*,audio/*,.pdf,.doc,.docx,.xls,.xlsx,.zip,.rar,.txt';
export const COMPOSER_MAX_HEIGHT = 120;
/** How long after a send the microphone, drawn where "Enviar" was, refuses presses: a double click's span. */
export const MIC_AFTER_SEND_MS = 500;

/**
 * Whether a press on the microphone is a deliberate one. The microphone takes the send button's place as
 * soon as a send empties the field, so the second press of a double click on "Enviar" lands on it: such a
 * press is refused, whether the browser counts it as a repeated click (by the system's double-click time)
 * or it comes within `MIC_AFTER_SEND_MS` of the send.
 */
export function micPressAllowed(clickCount: number, sentAt: number | null, now: number): boolean {
  if (clickCount > 1) return false;
  return sentAt === null || now - sentAt >= MIC_AFTER_SEND_MS;
}

type Lock = Exclude<ChatLock, null>;

export const LOCK_TEXTS: Record<Lock, { placeholder: string; hint: string }> = {
  closed: { placeholder: 'Conversa encerrada', hint: 'Conversa encerrada · não é possível enviar mensagens' },
  expired: {
    placeholder: 'Janela de 24h expirada',
    hint: 'Envio bloqueado · a janela de 24h reabre quando o cliente enviar uma nova mensagem',
  },
  history: {
    placeholder: 'Atendimento anterior',
    hint: 'Atendimento anterior · somente leitura. Volte ao atendimento atual para responder',
  },
  assigned_elsewhere: {
    placeholder: 'Em atendimento por outro agente',
    hint: 'Outro agente está neste atendimento · só quem atende responde',
  },
  queue: { placeholder: 'Na fila', hint: 'Na fila · clique em Atender na lista para assumir e responder' },
  bot: {
    placeholder: 'Com o assistente',
    hint: 'O assistente está atendendo · a conversa chega quando ele transferir',
  },
  hubspot: {
    placeholder: 'Na caixa de entrada do HubSpot',
    hint: 'Este atendimento está na caixa de entrada do HubSpot · a equipe de lá responde e encerra',
  },
};

export interface MessageComposerProps {
  conversationId: number;
  lock: ChatLock;
  uploading: boolean;
  onSend(text: string): Promise<boolean>;
  onUpload(file: File, options?: { voice?: boolean }): Promise<boolean>;
  allowVoice: boolean;
  replyTo: ReplyPreview | null;
  replyLabel: string;
  onCancelReply?: () => void;
}

export function MessageComposer(props: MessageComposerProps) {
  const { lock, replyTo } = props;
  const compact = useIsCompact();
  const [text, setText] = useState('');
  const textRef = useRef('');
  textRef.current = text;
  const [picker, setPicker] = useState(false);
  const [recorder, setRecorder] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const sentAt = useRef<number | null>(null);
  const locked = lock !== null;
  const showMic = props.allowVoice && !locked && text.trim() === '';
  // A lock closes the recorder, which drops a recording in progress unsent.
  const recorderOpen = recorder && !locked;
  useEffect(() => {
    if (locked) setRecorder(false);
  }, [locked]);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(el.scrollHeight, COMPOSER_MAX_HEIGHT)}px`;
  }, [text]);

  useEffect(() => {
    if (locked) return undefined;
    const timer = setTimeout(() => area.current?.focus(), 100);
    return () => clearTimeout(timer);
  }, [props.conversationId, locked]);

  useEffect(() => {
    if (replyTo && !locked) area.current?.focus();
  }, [replyTo, locked]);

  const send = async () => {
    const value = text.trim();
    if (!value || locked) return;
    sentAt.current = performance.now();
    setText('');
    const ok = await props.onSend(value);
    // A send the page refused comes back, unless something new was typed meanwhile.
    if (!ok) setText((now) => (now === '' ? value : now));
  };

  const hint = lock ? LOCK_TEXTS[lock].hint : null;
  return (
    <div className="shrink-0 border-t border-line bg-surface px-3 pb-2 pt-2">
      {replyTo && !locked && (
        <div className="mb-2 flex items-center gap-2 rounded-lg border-l-[3px] border-primary-500 bg-surface-2 px-2 py-1">
          <Reply size={14} className="shrink-0 text-primary-500" aria-hidden="true" />
          <div className="min-w-0 flex-1">
            <div className="truncate text-[12px] font-semibold text-fg">
              Respondendo a {props.replyLabel || 'mensagem'}
            </div>
            <div className={`truncate text-[12px] text-fg-2 ${replyTo.deleted ? 'italic' : ''}`}>
              {messagePreviewText(replyTo)}
            </div>
          </div>
          <IconButton
            size={24}
            title="Cancelar resposta (Esc)"
            aria-label="Cancelar resposta (Esc)"
            onClick={props.onCancelReply}
          >
            <X size={13} aria-hidden="true" />
          </IconButton>
        </div>
      )}
      {recorderOpen ? (
        <div className="flex items-end gap-1.5">
          <VoiceRecorder
            onSend={(file) => props.onUpload(file, { voice: true })}
            onClose={() => setRecorder(false)}
          />
        </div>
      ) : (
        <div className="flex items-end gap-1.5">
          <div className="relative">
            <IconButton
              title="Emoji"
              aria-label="Emoji"
              disabled={locked}
              active={picker}
              onClick={() => setPicker((v) => !v)}
            >
              <Smile size={17} aria-hidden="true" />
            </IconButton>
            <Popover open={picker} onClose={() => setPicker(false)} side="top" align="left" className="p-0">
              <EmojiPicker
                onPick={(emoji) => {
                  setText((t) => t + emoji);
                  setPicker(false);
                  area.current?.focus();
                }}
              />
            </Popover>
          </div>
          <IconButton
            title="Anexar arquivo"
            aria-label="Anexar arquivo"
            disabled={locked || props.uploading}
            onClick={() => fileInput.current?.click()}
          >
            <Paperclip size={17} aria-hidden="true" />
          </IconButton>
          <input
            ref={fileInput}
            type="file"
            accept={ATTACHMENT_ACCEPT}
            className="hidden"
            data-testid="composer-file"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = '';
              if (file) void props.onUpload(file);
            }}
          />
          <textarea
            ref={area}
            aria-label="Mensagem"
            rows={1}
            value={text}
            disabled={locked}
            placeholder={lock ? LOCK_TEXTS[lock].placeholder : 'Mensagem…'}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                void send();
              } else if (e.key === 'Escape' && replyTo && props.onCancelReply) {
                e.preventDefault();
                props.onCancelReply();
              }
            }}
            style={{ maxHeight: COMPOSER_MAX_HEIGHT }}
            className="min-h-[36px] flex-1 resize-none rounded-xl border border-line bg-surface-2 px-3 py-2 text-[13.5px] text-fg outline-none placeholder:text-fg-3 focus:border-primary-400 disabled:opacity-60"
          />
          {showMic ? (
            <IconButton
              title="Gravar áudio"
              aria-label="Gravar áudio"
              disabled={props.uploading}
              onClick={(event) => {
                if (micPressAllowed(event.detail, sentAt.current, performance.now())) setRecorder(true);
              }}
            >
              <Mic size={17} aria-hidden="true" />
            </IconButton>
          ) : (
            <IconButton
              title="Enviar (Enter)"
              aria-label="Enviar (Enter)"
              tone="primary"
              disabled={locked || text.trim() === ''}
              onClick={() => void send()}
            >
              <SendHorizontal size={17} aria-hidden="true" />
            </IconButton>
          )}
        </div>
      )}
      {hint ? (
        <div className="mt-1 flex items-center gap-1 text-[11.5px] text-fg-3">
          <Lock size={11} aria-hidden="true" /> {hint}
        </div>
      ) : recorderOpen ? (
        <div className="mt-1 text-[11.5px] text-fg-3">
          Áudio de até 10 minutos · a lixeira descarta sem enviar
        </div>
      ) : (
        !compact && (
          <div className="mt-1 text-[11.5px] text-fg-3">
            Enter envia · Shift+Enter quebra linha
            {props.allowVoice ? ' · com o campo vazio, o microfone grava um áudio' : ''}
          </div>
        )
      )}
    </div>
  );
}

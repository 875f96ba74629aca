import { useEffect, useRef, useState } from 'react';
import { ArrowLeft, SendHorizontal, TriangleAlert } from 'lucide-react';
import { portalApi } from '../../../auth/portalApi';
import { Button } from '../../../core/ui/Button';
import { IconButton } from '../../../core/ui/IconButton';
import { apiErrorInfo } from '../../model/errors';
import { TemplateForm, useTemplates } from '../../composer/templates/TemplateForm';
import type { OutboundResult } from '../../composer/templates/TemplateFooter';
import {
  buildTemplateParams,
  emptyTemplateValues,
  normalizeOutboundPhone,
  validateTemplateValues,
  type TemplateValues,
} from '../../composer/templates/templateModel';
import { refusalText } from '../../../core/format/serverText';

export interface WhatsAppChannel {
  id: number;
  name: string;
  display_phone_number?: string | null;
}

const channelLabel = (c: WhatsAppChannel) =>
  c.display_phone_number ? `${c.name} · ${c.display_phone_number}` : c.name;

/** What the agent reads for a refused outbound send. */
export function outboundErrorText(error: unknown): string {
  const said = refusalText(error, 'chat_outbound');
  switch (apiErrorInfo(error).code) {
    case 'CONVERSATION_BUSY':
      return said || 'Esta conversa já está em atendimento.';
    case 'TEMPLATE_PARAMS':
    case 'INVALID_PHONE':
    case 'TEMPLATE_NOT_APPROVED':
      return said || 'Confira os dados do envio.';
    default:
      return said || 'Não foi possível enviar o modelo. Tente de novo.';
  }
}

export interface NewOutboundConversationProps {
  onBack(): void;
  onSent(result: OutboundResult): Promise<void> | void;
  onBusy?: (conversationId: number) => void;
}

export function NewOutboundConversation(props: NewOutboundConversationProps) {
  const [channels, setChannels] = useState<WhatsAppChannel[] | null>(null);
  const [channelId, setChannelId] = useState<number | null>(null);
  const [phone, setPhone] = useState('');
  const [name, setName] = useState('');
  const [templateId, setTemplateId] = useState<number | null>(null);
  const [values, setValues] = useState<TemplateValues>(emptyTemplateValues);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const phoneInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let alive = true;
    portalApi.chatChannels().then(
      (answer) => {
        if (!alive) return;
        const list = Array.isArray(answer?.data) ? (answer.data as WhatsAppChannel[]) : [];
        setChannels(list);
        if (list.length === 1) setChannelId(list[0].id);
      },
      () => {
        if (alive) setChannels([]);
      },
    );
    phoneInput.current?.focus();
    return () => {
      alive = false;
    };
  }, []);

  const chooseChannel = (id: number | null) => {
    setChannelId(id);
    setTemplateId(null);
    setValues(emptyTemplateValues());
  };
  const chooseTemplate = (id: number | null) => {
    setTemplateId(id);
    setValues(emptyTemplateValues());
  };

  const { templates, loading, error: loadError } = useTemplates(channelId);
  const template = templates.find((t) => t.id === templateId) ?? null;
  const digits = normalizeOutboundPhone(phone);
  const canSend = channelId != null && template != null && digits !== '' && !sending;

  const send = async () => {
    if (!canSend || !template) return;
    const invalid = validateTemplateValues(template.variables, values);
    if (invalid) {
      setError(invalid);
      return;
    }
    setError(null);
    setSending(true);
    try {
      const customer = name.trim();
      const answer = await portalApi.chatOutbound({
        channel_id: channelId,
        template_id: template.id,
        phone: digits,
        ...(customer ? { customer_name: customer } : {}),
        params: buildTemplateParams(template.variables, values),
      });
      if (answer?.data) await props.onSent(answer.data as OutboundResult);
    } catch (e) {
      setError(outboundErrorText(e));
      const info = apiErrorInfo(e);
      const busyId = Number((info.data as { conversation_id?: unknown } | undefined)?.conversation_id) || 0;
      if (info.code === 'CONVERSATION_BUSY' && busyId !== 0 && props.onBusy) props.onBusy(busyId);
    } finally {
      setSending(false);
    }
  };

  const inputClass =
    'w-full rounded-lg border border-line bg-surface px-2.5 py-1.5 text-[13px] text-fg outline-none placeholder:text-fg-3 focus:border-primary-400';
  const labelClass = 'mb-1 block text-[12px] font-medium text-fg-2';
  return (
    <div className="flex h-full flex-col" data-testid="new-outbound">
      <div className="flex h-[52px] shrink-0 items-center gap-2 border-b border-line px-3">
        <IconButton title="Voltar" aria-label="Voltar" onClick={props.onBack}>
          <ArrowLeft size={17} aria-hidden="true" />
        </IconButton>
        <h2 className="text-[14.5px] font-semibold text-fg">Nova conversa por modelo</h2>
      </div>
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-4 py-3">
        {/* The channels answer after the panel is drawn, the phone field already focused: their row has
            the room of its largest form (the select) from the first frame, so nothing below it moves. */}
        <div className="grid">
          <div aria-hidden="true" className="invisible [grid-area:1/1]">
            <span className={labelClass}>Número</span>
            <select className={inputClass} tabIndex={-1} disabled>
              <option>Escolha o número…</option>
            </select>
          </div>
          <div className="[grid-area:1/1]">
            {channels !== null && channels.length === 0 && (
              <div className="text-[12.5px] text-fg-3">Nenhum número de WhatsApp ativo nesta empresa.</div>
            )}
            {channels !== null && channels.length > 1 && (
              <label className="block">
                <span className={labelClass}>Número</span>
                <select
                  className={inputClass}
                  value={channelId == null ? '' : String(channelId)}
                  onChange={(e) => chooseChannel(e.target.value === '' ? null : Number(e.target.value))}
                >
                  <option value="">Escolha o número…</option>
                  {channels.map((c) => (
                    <option key={c.id} value={String(c.id)}>
                      {channelLabel(c)}
                    </option>
                  ))}
                </select>
              </label>
            )}
            {channels !== null && channels.length === 1 && (
              <div className="text-[12.5px] text-fg-2">Número: {channelLabel(channels[0])}</div>
            )}
          </div>
        </div>
        <label className="block">
          <span className={labelClass}>Telefone do cliente</span>
          <input
            ref={phoneInput}
            className={inputClass}
            type="tel"
            inputMode="tel"
            placeholder="+55 11 91234-5678"
            value={phone}
            onChange={(e) => setPhone(e.target.value)}
          />
        </label>
        <label className="block">
          <span className={labelClass}>Nome (opcional)</span>
          <input
            className={inputClass}
            placeholder="Como aparece na lista"
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        {loadError && <div className="text-[12px] text-danger">{loadError}</div>}
        {channelId != null && (
          <TemplateForm
            templates={templates}
            loading={loading}
            templateId={templateId}
            onTemplateChange={chooseTemplate}
            values={values}
            onValuesChange={setValues}
          />
        )}
        {error && (
          <div
            role="alert"
            className="flex items-start gap-2 rounded-lg border border-warn/40 bg-warn-soft px-3 py-2 text-[12.5px] text-warn"
          >
            <TriangleAlert size={15} className="mt-0.5 shrink-0" aria-hidden="true" />
            <span>{error}</span>
          </div>
        )}
        <p className="text-[11.5px] text-fg-3">
          Fora da janela de 24 h só modelos aprovados pela Meta chegam ao cliente. A conversa fica com você; a
          resposta do cliente cai aqui.
        </p>
      </div>
      <div className="shrink-0 border-t border-line px-4 py-3">
        <Button
          variant="primary"
          className="w-full justify-center"
          loading={sending}
          disabled={!canSend}
          icon={<SendHorizontal size={15} aria-hidden="true" />}
          onClick={() => void send()}
        >
          Enviar modelo
        </Button>
      </div>
    </div>
  );
}

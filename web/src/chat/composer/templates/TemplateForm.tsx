import { useEffect, useState } from 'react';
import { portalApi } from '../../../auth/portalApi';
import {
  buildTemplateParams,
  isNamedTemplate,
  renderTemplatePreview,
  templateBodyParams,
  templateOptionLabel,
  type TemplateValues,
  type WhatsAppTemplate,
} from './templateModel';

export const TEMPLATES_LOAD_FAILED = 'Não foi possível carregar os modelos deste número.';

export interface TemplatesState {
  templates: WhatsAppTemplate[];
  loading: boolean;
  error: string | null;
}

/** The templates of one channel; an answer for a channel no longer asked for is dropped. */
export function useTemplates(channelId: number | null | undefined): TemplatesState {
  const [state, setState] = useState<TemplatesState>({ templates: [], loading: false, error: null });
  useEffect(() => {
    if (channelId == null) {
      setState({ templates: [], loading: false, error: null });
      return undefined;
    }
    let current = true;
    setState((s) => ({ ...s, loading: true, error: null }));
    portalApi.chatTemplates(channelId).then(
      (answer) => {
        if (!current) return;
        const list = (answer?.data as { templates?: unknown } | undefined)?.templates;
        setState({
          templates: Array.isArray(list) ? (list as WhatsAppTemplate[]) : [],
          loading: false,
          error: null,
        });
      },
      () => {
        if (current) setState((s) => ({ ...s, loading: false, error: TEMPLATES_LOAD_FAILED }));
      },
    );
    return () => {
      current = false;
    };
  }, [channelId]);
  return state;
}

export interface TemplateFormProps {
  templates: WhatsAppTemplate[];
  loading?: boolean;
  templateId: number | null;
  onTemplateChange(id: number | null): void;
  values: TemplateValues;
  onValuesChange(values: TemplateValues): void;
}

const labelClass = 'mb-1 block text-[12px] font-medium text-fg-2';
const inputClass =
  'w-full rounded-lg border border-line bg-surface px-2.5 py-1.5 text-[13px] text-fg outline-none placeholder:text-fg-3 focus:border-primary-400';

const MEDIA_LABELS: Record<string, string> = { IMAGE: 'Imagem', VIDEO: 'Vídeo', DOCUMENT: 'Documento' };

export function TemplateForm(props: TemplateFormProps) {
  const { templates, values, onValuesChange } = props;
  const loading = Boolean(props.loading);
  const template = templates.find((t) => t.id === props.templateId) ?? null;
  const variables = template?.variables ?? null;
  const header = variables?.header;
  const named = isNamedTemplate(variables);
  const first = loading
    ? 'Carregando modelos…'
    : templates.length === 0
      ? 'Nenhum modelo aprovado'
      : 'Escolha um modelo…';
  const preview = template
    ? renderTemplatePreview(variables, buildTemplateParams(variables, values)) || template.body_text
    : '';

  return (
    <div className="flex flex-col gap-3">
      <label className="block">
        <span className={labelClass}>Modelo</span>
        <select
          className={inputClass}
          disabled={loading || templates.length === 0}
          value={template ? String(template.id) : ''}
          onChange={(e) => props.onTemplateChange(e.target.value === '' ? null : Number(e.target.value))}
        >
          <option value="">{first}</option>
          {templates.map((t) => (
            <option key={t.id} value={String(t.id)}>
              {templateOptionLabel(t)}
            </option>
          ))}
        </select>
      </label>
      {header?.format === 'TEXT' && ((header.params ?? 0) > 0 || /\{\{/.test(header.text ?? '')) && (
        <label className="block">
          <span className={labelClass}>Cabeçalho · valor de {'{{1}}'}</span>
          <input
            className={inputClass}
            placeholder={header.text ?? ''}
            value={values.headerText}
            onChange={(e) => onValuesChange({ ...values, headerText: e.target.value })}
          />
        </label>
      )}
      {header && MEDIA_LABELS[header.format] && (
        <label className="block">
          <span className={labelClass}>
            {MEDIA_LABELS[header.format]} do cabeçalho · link público (https)
          </span>
          <input
            className={inputClass}
            type="url"
            placeholder="https://…"
            value={values.headerLink}
            onChange={(e) => onValuesChange({ ...values, headerLink: e.target.value })}
          />
        </label>
      )}
      {templateBodyParams(variables).map((name) => (
        <label key={name} className="block">
          <span className={labelClass}>{named ? `{{${name}}}` : `Variável {{${name}}}`}</span>
          <input
            className={inputClass}
            value={values.body[name] ?? ''}
            onChange={(e) => onValuesChange({ ...values, body: { ...values.body, [name]: e.target.value } })}
          />
        </label>
      ))}
      {(variables?.buttons ?? []).map((b) => {
        const label =
          b.type === 'URL' && b.has_param
            ? `Botão "${b.text}" · final do link${b.url ? ` (${b.url})` : ''}`
            : b.type === 'COPY_CODE'
              ? `Botão "${b.text}" · código`
              : null;
        if (!label) return null;
        return (
          <label key={b.index} className="block">
            <span className={labelClass}>{label}</span>
            <input
              className={inputClass}
              value={values.buttons[b.index] ?? ''}
              onChange={(e) =>
                onValuesChange({ ...values, buttons: { ...values.buttons, [b.index]: e.target.value } })
              }
            />
          </label>
        );
      })}
      {template && (
        <div>
          <span className={labelClass}>Prévia</span>
          <div
            className="whitespace-pre-wrap rounded-lg border border-line bg-surface-2 px-3 py-2 text-[13px] text-fg"
            data-testid="template-preview"
          >
            {preview}
          </div>
          {(variables?.buttons ?? []).length > 0 && (
            <div className="mt-1.5 flex flex-wrap gap-1.5">
              {(variables?.buttons ?? []).map((b) => (
                <span
                  key={b.index}
                  className="rounded-full border border-line bg-surface px-2 py-0.5 text-[11.5px] text-fg-2"
                >
                  {b.text}
                </span>
              ))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

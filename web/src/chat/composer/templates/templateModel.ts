/** Approved WhatsApp templates: what the agent types into them, and what is sent. */

export interface TemplateButton {
  type: string;
  index: number;
  text: string;
  has_param?: boolean;
  url?: string;
}

export interface TemplateVariables {
  header?: { format: string; params?: number; text?: string };
  body?: { text?: string; params?: string[]; format?: string };
  footer?: string | null;
  buttons?: TemplateButton[];
}

export interface WhatsAppTemplate {
  id: number;
  name: string;
  language: string;
  category: string;
  body_text: string;
  variables?: TemplateVariables | null;
}

export interface TemplateValues {
  headerText: string;
  headerLink: string;
  body: Record<string, string>;
  buttons: Record<number, string>;
}

export interface OutboundParams {
  header?: { text: string } | { link: string; filename?: string };
  body?: Record<string, string> | string[];
  buttons?: ({ index: number; text: string } | { index: number; coupon_code: string })[];
}

export const TEMPLATE_CATEGORY_LABELS: Record<string, string> = {
  MARKETING: 'Marketing',
  UTILITY: 'Utilidade',
  AUTHENTICATION: 'Autenticação',
};

export const MESSAGE_SOURCE_LABELS: Record<string, string> = {
  portal: 'via Portal',
  hubspot_card: 'via HubSpot',
  hubspot_inbox: 'via HubSpot',
  hubspot_workflow: 'via workflow do HubSpot',
  quilmo: '',
};

export const EXTERNAL_CHANNEL_LABELS: Record<string, string> = {
  whatsapp: 'WhatsApp',
  webchat: 'WebChat',
  sms: 'SMS',
};

/** Two braces, a name (as short as possible), two braces; spaces inside allowed. */
export const TEMPLATE_PLACEHOLDER_RE = /\{\{\s*([^}]+?)\s*\}\}/g;

const own = (map: object, key: string) => Object.prototype.hasOwnProperty.call(map, key);

export function emptyTemplateValues(): TemplateValues {
  return { headerText: '', headerLink: '', body: {}, buttons: {} };
}

export function templateBodyParams(variables: TemplateVariables | null | undefined): string[] {
  return Array.isArray(variables?.body?.params) ? variables.body.params : [];
}

export function isNamedTemplate(variables: TemplateVariables | null | undefined): boolean {
  return variables?.body?.format === 'NAMED';
}

function hasPlaceholder(text: string | undefined): boolean {
  return new RegExp(TEMPLATE_PLACEHOLDER_RE.source).test(text ?? '');
}

/** A text header asks for a value only when it has a placeholder. */
function textHeaderWithValue(variables: TemplateVariables | null | undefined): boolean {
  const header = variables?.header;
  return header?.format === 'TEXT' && ((header.params ?? 0) > 0 || hasPlaceholder(header.text));
}

export function fillPlaceholders(text: string, values: Record<string, string>): string {
  return text.replace(TEMPLATE_PLACEHOLDER_RE, (whole, name: string) => {
    const key = name.trim();
    const value = own(values, key) ? values[key] : undefined;
    return typeof value === 'string' && value.trim() !== '' ? value : whole;
  });
}

export function fileNameFromUrl(link: string): string {
  try {
    const path = new URL(link).pathname;
    const name = decodeURIComponent(path.slice(path.lastIndexOf('/') + 1));
    return name || 'documento';
  } catch {
    return 'documento';
  }
}

const trimmed = (v: string | undefined) => (v ?? '').trim();

export function buildTemplateParams(
  variables: TemplateVariables | null | undefined,
  values: TemplateValues,
): OutboundParams {
  const out: OutboundParams = {};
  const header = variables?.header;
  if (header) {
    if (header.format === 'TEXT') {
      if (textHeaderWithValue(variables) && trimmed(values.headerText) !== '')
        out.header = { text: trimmed(values.headerText) };
    } else if (trimmed(values.headerLink) !== '') {
      const link = trimmed(values.headerLink);
      out.header = header.format === 'DOCUMENT' ? { link, filename: fileNameFromUrl(link) } : { link };
    }
  }
  const names = templateBodyParams(variables);
  if (names.length > 0) {
    const typed = (n: string) => trimmed(own(values.body, n) ? values.body[n] : '');
    if (isNamedTemplate(variables)) {
      const body: Record<string, string> = {};
      for (const n of names) body[n] = typed(n);
      out.body = body;
    } else out.body = names.map(typed);
  }
  const buttons: NonNullable<OutboundParams['buttons']> = [];
  for (const b of variables?.buttons ?? []) {
    const value = trimmed(values.buttons[b.index]);
    if (value === '') continue;
    if (b.type === 'COPY_CODE') buttons.push({ index: b.index, coupon_code: value });
    else if (b.type === 'URL' && b.has_param) buttons.push({ index: b.index, text: value });
  }
  if (buttons.length > 0) out.buttons = buttons;
  return out;
}

export function validateTemplateValues(
  variables: TemplateVariables | null | undefined,
  values: TemplateValues,
): string | null {
  const header = variables?.header;
  if (header) {
    if (header.format === 'TEXT') {
      if (textHeaderWithValue(variables) && trimmed(values.headerText) === '')
        return 'Preencha o valor do cabeçalho.';
    } else if (header.format === 'LOCATION') {
      return 'Modelos com cabeçalho de localização não podem ser enviados daqui.';
    } else {
      const link = trimmed(values.headerLink);
      if (link === '') {
        const what =
          header.format === 'IMAGE' ? 'da imagem' : header.format === 'VIDEO' ? 'do vídeo' : 'do documento';
        return `Informe o link público (https) ${what}.`;
      }
      if (!link.toLowerCase().startsWith('https://')) return 'O link da mídia precisa começar com https://';
    }
  }
  const named = isNamedTemplate(variables);
  for (const n of templateBodyParams(variables)) {
    if (trimmed(own(values.body, n) ? values.body[n] : '') === '')
      return named ? `Preencha o valor de {{${n}}}.` : `Preencha a variável ${n}.`;
  }
  for (const b of variables?.buttons ?? []) {
    const blank = trimmed(values.buttons[b.index]) === '';
    if (b.type === 'URL' && b.has_param && blank) return `Preencha o valor do link do botão "${b.text}".`;
    if (b.type === 'COPY_CODE' && blank) return `Informe o código do botão "${b.text}".`;
  }
  return null;
}

export function renderTemplatePreview(
  variables: TemplateVariables | null | undefined,
  params: OutboundParams,
): string {
  const body: Record<string, string> = {};
  if (Array.isArray(params.body)) params.body.forEach((v, i) => (body[String(i + 1)] = v));
  else if (params.body) Object.assign(body, params.body);
  const lines: string[] = [];
  const header = variables?.header;
  if (header?.format === 'TEXT') {
    const given = params.header && 'text' in params.header ? params.header.text : '';
    const text = (header.text ?? '').replace(TEMPLATE_PLACEHOLDER_RE, (whole) => given || whole);
    if (text.trim() !== '') lines.push(text);
  } else if (header?.format === 'IMAGE') lines.push('[imagem]');
  else if (header?.format === 'VIDEO') lines.push('[vídeo]');
  else if (header && header.format !== 'LOCATION') {
    const name = params.header && 'link' in params.header ? (params.header.filename ?? '') : '';
    lines.push(`[documento] ${name}`.trim());
  }
  const bodyText = fillPlaceholders(variables?.body?.text ?? '', body);
  if (bodyText.trim() !== '') lines.push(bodyText);
  if ((variables?.footer ?? '').trim() !== '') lines.push(variables!.footer!);
  return lines.join('\n\n');
}

export function templateOptionLabel(t: Pick<WhatsAppTemplate, 'name' | 'language' | 'category'>): string {
  const category = own(TEMPLATE_CATEGORY_LABELS, t.category)
    ? TEMPLATE_CATEGORY_LABELS[t.category]
    : t.category;
  return `${t.name} · ${t.language} · ${category}`;
}

export function templateTagLabel(name: string | null | undefined): string {
  return name ? `Modelo · ${name}` : 'Modelo';
}

/** Digits with the country code (55 for a national number), or "" when too short to be a phone. */
export function normalizeOutboundPhone(typed: string): string {
  const text = typed.trim();
  const international = text.startsWith('+') || text.startsWith('00');
  let digits = text.replace(/\D/g, '');
  while (digits.startsWith('00')) digits = digits.slice(2);
  if (!international) {
    if (digits.startsWith('0')) digits = digits.slice(1);
    if (digits.length === 10 || digits.length === 11) digits = `55${digits}`;
  }
  return digits.length >= 8 ? digits : '';
}

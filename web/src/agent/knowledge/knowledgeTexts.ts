import type { KnowledgeBase, KnowledgeSource } from './knowledgeModel';

const KB_ERROR_TEXTS: Record<string, string> = {
  KB_NO_ACCESS: 'Nenhuma base de conhecimento liberada para você.',
  KB_NO_BASES: 'Nenhuma base pronta para consultar.',
  KB_FEATURE_OFF: 'A empresa não tem a Base de conhecimento habilitada.',
  KB_QUOTA: 'A cota de IA da empresa acabou neste ciclo.',
  KB_NO_PROVIDER: 'Nenhum provedor de IA disponível para a empresa.',
  KB_PROVIDER_KEY:
    'A conta de IA recusou a chave. Peça ao administrador para conferir a chave em Centro de IA › Provedores.',
  KB_RATE_LIMITED: 'O provedor de IA está ocupado. Tente de novo em instantes.',
  KB_TIMEOUT: 'O provedor de IA demorou demais para responder.',
  KB_UNAVAILABLE: 'O serviço da base de conhecimento não respondeu.',
  KB_PROVIDER_ERROR: 'O provedor de IA não conseguiu responder.',
  VALIDATION_ERROR: 'Pergunta inválida: até 1000 caracteres.',
  network: 'Sem conexão com o servidor.',
};

export function kbErrorText(code: string): string {
  return KB_ERROR_TEXTS[code] ?? 'Não foi possível consultar a base de conhecimento.';
}

export function kbBaseTooltip(base: KnowledgeBase): string {
  if (!base.ready) return `${base.name}: ainda sem conteúdo indexado`;
  const count = `${base.sources_count} ${base.sources_count === 1 ? 'fonte' : 'fontes'}`;
  return `${base.name}: ${count}${base.description ? ` · ${base.description}` : ''}`;
}

export function formatSourcePages(source: KnowledgeSource): string {
  const start = source.page_start;
  if (!start) return '';
  const end = source.page_end;
  return end != null && end !== start ? `p. ${start}–${end}` : `p. ${start}`;
}

export function sourceLabel(source: KnowledgeSource): string {
  return source.title || source.url || `Fonte ${source.source_id}`;
}

/**
 * The address a source may open: only web pages. A base can hold any link, and a javascript:, file: or
 * custom-scheme one must never reach the browser or the system's handlers.
 */
export function openableSourceUrl(source: KnowledgeSource): string | null {
  if (source.kind !== 'website' || !source.url) return null;
  try {
    const url = new URL(source.url);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export function formatSourceLabel(source: KnowledgeSource, withBase: boolean): string {
  const label = sourceLabel(source);
  let text = withBase && source.base_name ? `${source.base_name} › ${label}` : label;
  const pages = formatSourcePages(source);
  if (pages) text = `${text} · ${pages}`;
  if (source.kind === 'website' && source.url) text = `${text} (${source.url})`;
  return text;
}

/** What the copy button of an answer writes: the text and, with sources, an empty line and their list. */
export function answerCopyText(text: string, sources: KnowledgeSource[], withBase: boolean): string {
  if (sources.length === 0) return text;
  return [text, '', `Fontes: ${sources.map((s) => formatSourceLabel(s, withBase)).join('; ')}`].join('\n');
}

/** Hours and minutes of an entry's time on the local clock, or nothing when it does not parse. */
export function entryClock(iso: string): string {
  const ms = Date.parse(iso);
  if (!Number.isFinite(ms)) return '';
  return new Date(ms).toLocaleTimeString('pt-BR', { hour: '2-digit', minute: '2-digit', hour12: false });
}

// WhatsApp's text markup: *bold*, _italic_, ~strike~, `code` and ```mono```, in layers so that code and
// addresses keep their markers literal. A single regular expression cannot express the opening and closing
// rules (word characters around the markers, no line breaks inside), so markers are matched by hand.
import { Fragment, type ReactNode } from 'react';

export type MarkupNode =
  | { type: 'text'; text: string }
  | { type: 'bold' | 'italic' | 'strike'; children: MarkupNode[] }
  | { type: 'mono' | 'code'; text: string };

const INLINE_MARKERS: Record<string, 'bold' | 'italic' | 'strike'> = {
  '*': 'bold',
  _: 'italic',
  '~': 'strike',
};
const WORD_CHAR_RE = /[\p{L}\p{N}]/u;
const SPACE_RE = /\s/u;
const MONO_BLOCK_RE = /```([\s\S]+?)```/g;
const CODE_SPAN_RE = /`([^`\n]+)`/g;
const URL_RE = /(?:https?:\/\/|www\.)\S+/giu;

function mergeTextRuns(nodes: MarkupNode[]): MarkupNode[] {
  const out: MarkupNode[] = [];
  for (const node of nodes) {
    const last = out[out.length - 1];
    if (node.type === 'text' && last?.type === 'text')
      out[out.length - 1] = { type: 'text', text: last.text + node.text };
    else if (node.type !== 'text' || node.text !== '') out.push(node);
  }
  return out;
}

/** The position of the marker that closes the one at `i`, or -1. */
export function findClosingMarker(text: string, i: number): number {
  const marker = text[i];
  const before = i > 0 ? text[i - 1] : '';
  const after = text[i + 1];
  if ((before && (WORD_CHAR_RE.test(before) || before === marker)) || after === undefined) return -1;
  if (SPACE_RE.test(after) || after === marker) return -1;
  for (let j = i + 2; j < text.length; j += 1) {
    const c = text[j];
    if (c === '\n') return -1;
    if (c !== marker || SPACE_RE.test(text[j - 1])) continue;
    const next = text[j + 1];
    if (next === undefined || !WORD_CHAR_RE.test(next)) return j;
  }
  return -1;
}

function parseInlineMarkers(text: string): MarkupNode[] {
  const out: MarkupNode[] = [];
  let pending = '';
  let i = 0;
  while (i < text.length) {
    const kind = INLINE_MARKERS[text[i]];
    const close = kind ? findClosingMarker(text, i) : -1;
    if (kind && close > i) {
      out.push({ type: 'text', text: pending });
      pending = '';
      out.push({ type: kind, children: parseInlineMarkers(text.slice(i + 1, close)) });
      i = close + 1;
    } else {
      pending += text[i];
      i += 1;
    }
  }
  out.push({ type: 'text', text: pending });
  return mergeTextRuns(out);
}

function splitBy(
  text: string,
  re: RegExp,
  onMatch: (m: RegExpExecArray) => MarkupNode,
  rest: (t: string) => MarkupNode[],
) {
  const out: MarkupNode[] = [];
  let last = 0;
  re.lastIndex = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    out.push(...rest(text.slice(last, m.index)));
    out.push(onMatch(m));
    last = m.index + m[0].length;
  }
  out.push(...rest(text.slice(last)));
  return out;
}

const urls = (t: string) => splitBy(t, URL_RE, (m) => ({ type: 'text', text: m[0] }), parseInlineMarkers);
const codes = (t: string) => splitBy(t, CODE_SPAN_RE, (m) => ({ type: 'code', text: m[1] }), urls);

export function parseWhatsAppMarkup(text: string): MarkupNode[] {
  return mergeTextRuns(splitBy(text, MONO_BLOCK_RE, (m) => ({ type: 'mono', text: m[1] }), codes));
}

export function renderMarkupNodes(nodes: MarkupNode[]): ReactNode {
  return nodes.map((node, i) => {
    switch (node.type) {
      case 'text':
        return <Fragment key={i}>{node.text}</Fragment>;
      case 'bold':
        return (
          <strong key={i} className="font-bold">
            {renderMarkupNodes(node.children)}
          </strong>
        );
      case 'italic':
        return <em key={i}>{renderMarkupNodes(node.children)}</em>;
      case 'strike':
        return <s key={i}>{renderMarkupNodes(node.children)}</s>;
      case 'mono':
        return (
          <code key={i} className="font-mono text-[12px]">
            {node.text}
          </code>
        );
      default:
        return (
          <code key={i} className="rounded bg-black/5 px-1 font-mono text-[12px] dark:bg-white/10">
            {node.text}
          </code>
        );
    }
  });
}

export function FormattedText({ text }: { text: string }) {
  return <>{renderMarkupNodes(parseWhatsAppMarkup(text))}</>;
}

import { describe, expect, it } from 'vitest';
import {
  buildTemplateParams,
  emptyTemplateValues,
  fileNameFromUrl,
  fillPlaceholders,
  normalizeOutboundPhone,
  renderTemplatePreview,
  templateOptionLabel,
  validateTemplateValues,
  type TemplateValues,
  type TemplateVariables,
} from './templateModel';

const values = (over: Partial<TemplateValues>): TemplateValues => ({ ...emptyTemplateValues(), ...over });

const positional: TemplateVariables = {
  header: { format: 'TEXT', params: 1, text: 'Pedido {{1}}' },
  body: { text: 'Olá {{1}}, seu código é {{2}}.', params: ['1', '2'], format: 'POSITIONAL' },
  footer: 'Equipe',
};
const named: TemplateVariables = {
  body: { text: 'Oi {{ nome }}, pedido {{pedido}}', params: ['nome', 'pedido'], format: 'NAMED' },
  buttons: [
    { type: 'URL', index: 0, text: 'Rastrear', has_param: true, url: 'https://x.test/r/' },
    { type: 'URL', index: 1, text: 'Site', has_param: false, url: 'https://x.test/' },
    { type: 'COPY_CODE', index: 2, text: 'Cupom' },
    { type: 'QUICK_REPLY', index: 3, text: 'Sim' },
  ],
};
const doc: TemplateVariables = { header: { format: 'DOCUMENT' }, body: { text: 'Segue.', params: [] } };

describe('validateTemplateValues', () => {
  it.each<[string, TemplateVariables | undefined, Partial<TemplateValues>, string | null]>([
    ['text header blank', positional, { body: { 1: 'a', 2: 'b' } }, 'Preencha o valor do cabeçalho.'],
    [
      'second positional blank',
      positional,
      { headerText: 'X', body: { 1: 'Ana', 2: ' ' } },
      'Preencha a variável 2.',
    ],
    ['named blank', named, { body: { nome: 'Ana' } }, 'Preencha o valor de {{pedido}}.'],
    [
      'link button blank',
      named,
      { body: { nome: 'a', pedido: 'b' } },
      'Preencha o valor do link do botão "Rastrear".',
    ],
    [
      'copy code blank',
      named,
      { body: { nome: 'a', pedido: 'b' }, buttons: { 0: 'abc' } },
      'Informe o código do botão "Cupom".',
    ],
    ['named complete', named, { body: { nome: 'a', pedido: 'b' }, buttons: { 0: 'x', 2: 'C10' } }, null],
    [
      'location header',
      { header: { format: 'LOCATION' } },
      {},
      'Modelos com cabeçalho de localização não podem ser enviados daqui.',
    ],
    ['image without link', { header: { format: 'IMAGE' } }, {}, 'Informe o link público (https) da imagem.'],
    ['video without link', { header: { format: 'VIDEO' } }, {}, 'Informe o link público (https) do vídeo.'],
    ['document without link', doc, {}, 'Informe o link público (https) do documento.'],
    [
      'plain http link',
      doc,
      { headerLink: 'http://x.test/a.pdf' },
      'O link da mídia precisa começar com https://',
    ],
    ['capital scheme accepted', doc, { headerLink: 'HTTPS://x.test/a.pdf' }, null],
    ['no variables at all', undefined, {}, null],
  ])('%s', (_name, variables, typed, expected) => {
    expect(validateTemplateValues(variables, values(typed))).toBe(expected);
  });
});

describe('buildTemplateParams and the preview', () => {
  it('keeps an unfilled placeholder as written in the preview', () => {
    const params = buildTemplateParams(positional, values({ headerText: ' 42 ', body: { 1: 'Ana' } }));
    expect(params).toEqual({ header: { text: '42' }, body: ['Ana', ''] });
    expect(renderTemplatePreview(positional, params)).toBe(
      'Pedido 42\n\nOlá Ana, seu código é {{2}}.\n\nEquipe',
    );
  });

  it('sends named bodies as an object and only the buttons that take a value', () => {
    const params = buildTemplateParams(
      named,
      values({ body: { nome: 'Ana' }, buttons: { 0: ' abc ', 1: 'ignored', 2: 'C10', 3: 'no' } }),
    );
    expect(params).toEqual({
      body: { nome: 'Ana', pedido: '' },
      buttons: [
        { index: 0, text: 'abc' },
        { index: 2, coupon_code: 'C10' },
      ],
    });
    expect(renderTemplatePreview(named, params)).toBe('Oi Ana, pedido {{pedido}}');
  });

  it.each([
    ['https://x.test/files/Boleto%20Mar%C3%A7o.pdf', 'Boleto Março.pdf'],
    ['https://x.test/files/', 'documento'],
    ['not a link', 'documento'],
    ['https://x.test/%E0%A4%A', 'documento'],
  ])('a document link %s is sent as %s', (link, name) => {
    expect(fileNameFromUrl(link)).toBe(name);
    const params = buildTemplateParams(doc, values({ headerLink: link }));
    expect(params.header).toEqual({ link, filename: name });
    expect(renderTemplatePreview(doc, params)).toBe(`[documento] ${name}\n\nSegue.`);
  });

  it('a template without variables needs nothing and sends empty params', () => {
    expect(buildTemplateParams(undefined, emptyTemplateValues())).toEqual({});
    expect(renderTemplatePreview(undefined, {})).toBe('');
    expect(buildTemplateParams({ header: { format: 'IMAGE' } }, emptyTemplateValues())).toEqual({});
  });

  it('fills only names with a value', () => {
    expect(fillPlaceholders('{{ a }} {{b}} {{c}}', { a: 'A', b: '  ' })).toBe('A {{b}} {{c}}');
  });
});

describe('normalizeOutboundPhone', () => {
  it.each([
    ['(11) 91234-5678', '5511912345678'],
    ['0 (11) 91234-5678', '5511912345678'],
    ['011 3456-7890', '551134567890'],
    ['+351 912 345 678', '351912345678'],
    ['00351912345678', '351912345678'],
    ['+55 11 91234-5678', '5511912345678'],
    ['1234567', ''],
    ['   ', ''],
  ])('%s -> %s', (typed, digits) => expect(normalizeOutboundPhone(typed)).toBe(digits));
});

it('labels a template with its category, or the raw category when unknown', () => {
  expect(templateOptionLabel({ name: 'oi', language: 'pt_BR', category: 'UTILITY' })).toBe(
    'oi · pt_BR · Utilidade',
  );
  expect(templateOptionLabel({ name: 'oi', language: 'en', category: 'SERVICE' })).toBe('oi · en · SERVICE');
});

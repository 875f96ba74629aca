import { describe, expect, it } from 'vitest';
import { parseWhatsAppMarkup, type MarkupNode } from './markup';

const t = (text: string): MarkupNode => ({ type: 'text', text });

describe('parseWhatsAppMarkup', () => {
  it.each<[string, string, MarkupNode[]]>([
    ['bold', '*oi*', [{ type: 'bold', children: [t('oi')] }]],
    [
      'italic and strike',
      '_a_ ~b~',
      [{ type: 'italic', children: [t('a')] }, t(' '), { type: 'strike', children: [t('b')] }],
    ],
    [
      'italic inside bold',
      '*muito _bom_*',
      [{ type: 'bold', children: [t('muito '), { type: 'italic', children: [t('bom')] }] }],
    ],
    ['closed before a comma', '*sim*, claro', [{ type: 'bold', children: [t('sim')] }, t(', claro')]],
    ['a product of digits stays literal', '2*3*4', [t('2*3*4')]],
    ['an identifier joined by underscores stays literal', 'nome_do_campo', [t('nome_do_campo')]],
    ['a word followed by an asterisk and a blank', 'preço* e *taxa', [t('preço* e *taxa')]],
    ['a marker followed by whitespace does not open', '* não*', [t('* não*')]],
    ['doubled markers never open', '**duplo** __dois__', [t('**duplo** __dois__')]],
    ['a closing marker after whitespace stays literal', '*aberto *', [t('*aberto *')]],
    ['a closing marker followed by a letter stays literal', '*meio*fim', [t('*meio*fim')]],
    ['a pair split by a line break stays literal', '*linha\nquebrada*', [t('*linha\nquebrada*')]],
    ['a mono block keeps its lines and markers', '```a *b*\nc```', [{ type: 'mono', text: 'a *b*\nc' }]],
    [
      'markers inside a code span stay literal',
      'use `*x*` aqui',
      [t('use '), { type: 'code', text: '*x*' }, t(' aqui')],
    ],
    ['an address keeps its markers', 'veja https://x.com/a_b_c*d* já', [t('veja https://x.com/a_b_c*d* já')]],
    ['www addresses too', 'www.site_a.com/_b_', [t('www.site_a.com/_b_')]],
    ['an accented word closes like any letter', '_ação_', [{ type: 'italic', children: [t('ação')] }]],
  ])('%s', (_name, text, nodes) => {
    expect(parseWhatsAppMarkup(text)).toEqual(nodes);
  });
});

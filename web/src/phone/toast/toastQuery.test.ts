import { describe, expect, it } from 'vitest';
import { parseToastQuery, toastUrl, type ToastRequest } from './toastQuery';

const query = (url: string) => new URLSearchParams(url.slice(url.indexOf('?') + 1));

describe('toastUrl', () => {
  it.each<[string, ToastRequest, string, string]>([
    [
      'a request without a type is a chat toast',
      { title: 'Oi', body: 'Tudo bem?' },
      'dark',
      'title=Oi&body=Tudo+bem%3F&type=chat&theme=dark',
    ],
    [
      'a call is always persistent',
      { title: 'Chamada', body: '100', type: 'call' },
      'light',
      'title=Chamada&body=100&type=call&theme=light&persistent=1',
    ],
    [
      'a persistent request of another type',
      { title: 'a', body: '', type: 'wfm', persistent: true },
      'dark',
      'title=a&body=&type=wfm&theme=dark&persistent=1',
    ],
    [
      'an empty queue label adds no key',
      { title: 'a', body: 'b', type: 'call', queueLabel: '' },
      'dark',
      'title=a&body=b&type=call&theme=dark&persistent=1',
    ],
    [
      'a queue label comes last',
      { title: 'a', body: 'b', queueLabel: 'Vendas & Pós' },
      'dark',
      'title=a&body=b&type=chat&theme=dark&queue=Vendas+%26+P%C3%B3s',
    ],
  ])('%s', (_name, request, theme, expected) => {
    expect(toastUrl(request, theme)).toBe(`/toast?${expected}`);
  });

  it('carries texts with every reserved character back unchanged', () => {
    const request: ToastRequest = {
      title: 'Ana & Bia = 100% ?#/+',
      body: 'linha 1\nlinha 2 — ç',
      type: 'voicemail',
      queueLabel: 'a=b&c',
    };
    expect(parseToastQuery(query(toastUrl(request, 'light')))).toEqual({
      title: request.title,
      body: request.body,
      type: 'voicemail',
      queue: 'a=b&c',
      theme: 'light',
      persistent: false,
    });
  });
});

describe('parseToastQuery', () => {
  it.each([
    [
      'nothing at all',
      '',
      { title: 'Notificação', body: '', type: 'chat', queue: '', theme: 'dark', persistent: false },
    ],
    ['an empty title and type', 'title=&type=', { title: 'Notificação', type: 'chat' }],
    ['theme "dark"', 'theme=dark', { theme: 'dark' }],
    ['an empty theme', 'theme=', { theme: 'dark' }],
    ['a theme in another case', 'theme=Light', { theme: 'dark' }],
    ['theme "light"', 'theme=light', { theme: 'light' }],
    ['persistent "1"', 'persistent=1', { persistent: true }],
    ['persistent "true"', 'persistent=true', { persistent: false }],
    ['an unknown type, kept as it came', 'type=fax', { type: 'fax' }],
  ])('%s', (_name, search, expected) => {
    expect(parseToastQuery(new URLSearchParams(search))).toMatchObject(expected);
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../log/appLog';
import { refusalText, serverText } from './serverText';

const PAGE = '<!DOCTYPE html><html><head><title>404 Not Found</title></head><body>nginx</body></html>';

afterEach(() => vi.restoreAllMocks());

describe('serverText', () => {
  it.each<[string, unknown, string]>([
    [
      'a message of the server',
      'Motivo de pausa desconhecido: banheiro',
      'Motivo de pausa desconhecido: banheiro',
    ],
    ['English of the server', 'Queue is full', 'Queue is full'],
    [
      'a sentence that begins like a route text',
      'Cannot delete a message older than 48 h',
      'Cannot delete a message older than 48 h',
    ],
    ['a route text', 'No route for POST /%20api/api/v1/auth/login', ''],
    ['another framework route text', 'Cannot POST /api/v1/portal/agent/pause', ''],
    ['a third framework route text', 'Route GET:/api/v1/x not found', ''],
    ['a page', PAGE, ''],
    ['a page in lower case after blanks', '  <html><body>Bad Gateway</body></html>', ''],
    ['an empty text', '', ''],
    ['blanks', '   ', ''],
    ['no text', 42, ''],
  ])('%s', (_name, text, shown) => {
    expect(serverText(text, 'here')).toBe(shown);
  });

  it('logs the text it does not show, and nothing for a text it shows or an empty one', () => {
    const warn = vi.spyOn(appLog, 'warn');
    serverText('Fila cheia', 'here');
    serverText('', 'here');
    expect(warn).not.toHaveBeenCalled();
    serverText('No route for GET /x', 'chat_pick');
    expect(warn).toHaveBeenCalledWith('server_text_replaced', {
      where: 'chat_pick',
      kind: 'route',
      answer: 'No route for GET /x',
    });
  });
});

describe('refusalText', () => {
  const httpError = (body: unknown) =>
    Object.assign(new Error('Request failed with status code 404'), { body });
  it.each<[string, unknown, string, string | null]>([
    ['an envelope with a message', { success: false, error: { message: 'Fila cheia' } }, 'Fila cheia', null],
    ['an envelope without one', { success: false, error: { code: 'X' } }, '', null],
    ['an envelope without an error', { success: false }, '', null],
    [
      'an HTTP error carrying an envelope',
      httpError({ error: { message: 'Já encerrado' } }),
      'Já encerrado',
      null,
    ],
    [
      "an HTTP client's answer",
      { response: { data: { error: { message: 'Sessão já encerrada' } } } },
      'Sessão já encerrada',
      null,
    ],
    [
      'an envelope holding a route text',
      httpError({ success: false, error: { message: 'No route for GET /x' } }),
      '',
      'route',
    ],
    ['an HTML page', httpError(PAGE), '', 'page'],
    [
      "a framework's own JSON",
      httpError({ statusCode: 404, error: 'Not Found', message: 'Route GET:/x not found' }),
      '',
      'no_envelope',
    ],
    ['a text of a web server', httpError('Bad Gateway'), '', 'no_envelope'],
    ['a page in a 2xx answer', PAGE, '', 'page'],
    ['an empty answer', httpError(''), '', null],
    ['no answer', new Error('Network Error'), '', null],
  ])('%s', (_name, answer, shown, logged) => {
    const warn = vi.spyOn(appLog, 'warn');
    expect(refusalText(answer, 'here')).toBe(shown);
    if (logged)
      expect(warn).toHaveBeenCalledWith('server_text_replaced', expect.objectContaining({ kind: logged }));
    else expect(warn).not.toHaveBeenCalled();
  });
});

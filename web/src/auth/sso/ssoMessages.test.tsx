import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { RestError } from '../../session/apiClient';
import { AddressText, splitAddresses } from './AddressText';
import {
  hubErrorMessage,
  ssoCodeErrorOutcome,
  ssoRefusalMessage,
  ssoServerErrorMessage,
} from './ssoMessages';

const err = (code: string, detail?: string): RestError => ({
  code,
  message: 'x',
  details:
    detail === undefined
      ? []
      : [
          { field: 'other', message: 'no' },
          { field: 'detail', message: detail },
        ],
});

describe('server refusals', () => {
  it.each<[RestError | undefined, string]>([
    [
      err('SSO_NO_USER'),
      'Não foi possível entrar com esta conta. Se precisar de ajuda, fale com o administrador da sua empresa.',
    ],
    [err('SSO_ASSERTION', 'signature'), 'Não foi possível confirmar o login. Tente de novo.'],
    [err('SSO_CODE_OVER', 'attempts'), 'Muitos códigos errados. Comece o login de novo.'],
    [
      err('SSO_CODE_OVER', 'changed'),
      'O seu cadastro mudou enquanto o código estava a caminho. Comece o login de novo.',
    ],
    [
      err('SSO_CODE_OVER'),
      'Este login não pode mais ser concluído: o código venceu ou já foi usado. Comece de novo.',
    ],
    [err('SSO_DISABLED'), 'O login único não está ativado neste servidor. Entre com e-mail e senha.'],
    [undefined, 'Não foi possível entrar com o login único. Tente de novo.'],
  ])('%j', (error, text) => {
    expect(ssoServerErrorMessage(error)).toBe(text);
  });

  it('code step: which refusals keep the user in the step', () => {
    const rows: Array<[string, boolean, boolean, string?]> = [
      // code, resend, retry, text when it differs from the refusal's
      ['SSO_CODE_INVALID', false, true],
      ['RATE_LIMITED', true, true],
      ['SSO_UNAVAILABLE', false, true],
      [
        'SSO_UNAVAILABLE',
        true,
        true,
        'Não foi possível enviar um novo código agora. O código que você já recebeu continua valendo.',
      ],
      ['SSO_CODE_LIMIT', false, false],
      ['SSO_CODE_LIMIT', true, true],
      ['SSO_CODE_OVER', false, false],
      ['UNKNOWN', true, false],
    ];
    for (const [code, resend, retry, text] of rows) {
      expect(ssoCodeErrorOutcome(err(code), resend), `${code} resend=${resend}`).toEqual({
        text: text ?? ssoServerErrorMessage(err(code)),
        retry,
      });
    }
  });

  it('hub codes and refused returns', () => {
    expect(hubErrorMessage('provider', 'google').text).toBe(
      'Não conseguimos confirmar a entrada com o Google agora. Tente de novo em alguns minutos.',
    );
    expect(hubErrorMessage('weird', 'google')).toEqual({
      text: 'Não foi possível entrar com o login único. Tente de novo.',
      askServer: false,
    });
    expect(ssoRefusalMessage({ next: 'refuse', why: 'unsigned' }, 'microsoft')).toEqual({
      text: 'Não foi possível confirmar o servidor da sua empresa. Informe o servidor e tente de novo.',
      askServer: true,
    });
    expect(ssoRefusalMessage({ next: 'refuse', why: 'hub', error: 'cancelled' }, 'microsoft').askServer).toBe(
      false,
    );
  });
});

describe('splitAddresses', () => {
  const addresses = (text: string) =>
    splitAddresses(text)
      .filter((r) => r.address)
      .map((r) => r.text);
  it.each<[string, string[]]>([
    [
      'Não foi possível entrar com a conta ana.souza@empresa.com.br. Se precisar',
      ['ana.souza@empresa.com.br.'],
    ],
    [
      'servidor pbx.example.com, usava (old-host.example.com).',
      ['pbx.example.com,', 'old-host.example.com).'],
    ],
    ['conta josé@empresa.com', ['empresa.com']],
    ['entrada.médica.br', ['entrada.médica.br']],
    // Hyphens only inside a label.
    ['host -bad-.example.com', ['example.com']],
    ['Tente de novo.', []],
  ])('%s', (text, expected) => {
    expect(addresses(text)).toEqual(expected);
    expect(
      splitAddresses(text)
        .map((r) => r.text)
        .join(''),
    ).toBe(text);
  });

  it('marks address runs in the rendered text', () => {
    const { container } = render(<AddressText text="Entre em qev.test agora" />);
    expect(container.textContent).toBe('Entre em qev.test agora');
    expect([...container.querySelectorAll('[data-address]')].map((e) => e.textContent)).toEqual(['qev.test']);
  });
});

import { SSO_SESSION_ENDED_TEXT } from '../../session/apiClient';

/**
 * Texts of single sign-on that the sign-in page also shows outside the single sign-on flow (its
 * second-factor step and the finishing step use the same wording).
 */
export const SSO_TEXTS = {
  codeSubtitle:
    'Enviamos um código de 6 dígitos para o e-mail do seu usuário no Tolm QEV. Digite-o para concluir a entrada.',
  sessionOver: SSO_SESSION_ENDED_TEXT,
  generic: 'Não foi possível entrar com o login único. Tente de novo.',
  noConnection: 'Não foi possível conectar ao servidor. Verifique a sua conexão e tente de novo.',
  invalidAnswer: 'Resposta de login inválida.',
  afterCode: 'O código foi aceito, mas não foi possível concluir a entrada. Entre de novo.',
} as const;

export const UPDATE_TEXTS = {
  download: 'Não foi possível baixar a atualização. Verifique a sua conexão e tente de novo.',
  signature:
    'A atualização baixada não passou na conferência de segurança e não foi instalada. Tente de novo mais tarde.',
  restartNeeded: 'A instalação não começou. Feche o Quilmo e abra de novo para atualizar.',
  noticeNotStarted:
    'O Windows não permitiu iniciar a instalação. Tente de novo; se continuar, peça ao suporte de TI para instalar a versão nova.',
  noticeCancelled:
    'A instalação não começou porque a pergunta de permissão do Windows foi recusada. Para atualizar, clique em "Atualizar agora" e responda Sim. Se o Windows pedir a senha de um administrador, peça ajuda ao suporte de TI.',
  noticeStale: 'O Quilmo foi reiniciado para concluir a atualização. Clique em "Atualizar agora".',
} as const;

/**
 * Why a check got no answer, in the user's words: the settings page shows it inside "Não foi possível
 * verificar (...)". The plug-in's own message (an English network or TLS text) goes to the log only.
 */
export const UPDATE_CHECK_TEXTS = {
  timeout: 'o servidor de atualizações não respondeu a tempo',
  refused: 'o servidor de atualizações recusou o pedido',
  unreachable: 'sem conexão segura com o servidor de atualizações',
} as const;

export function checkFailureText(message: string): string {
  if (/timed? ?out/i.test(message)) return UPDATE_CHECK_TEXTS.timeout;
  if (/\bHTTP \d{3}\b/.test(message)) return UPDATE_CHECK_TEXTS.refused;
  return UPDATE_CHECK_TEXTS.unreachable;
}

/** The kinds of installation failure after which the program is relaunched, so they are remembered. */
export type RememberedFailureKind = 'not_started' | 'cancelled' | 'stale';

export const UPDATE_FAILURE_NOTICES: Record<RememberedFailureKind, string> = {
  not_started: UPDATE_TEXTS.noticeNotStarted,
  cancelled: UPDATE_TEXTS.noticeCancelled,
  stale: UPDATE_TEXTS.noticeStale,
};

export function noticeFor(kind: string): string {
  return Object.prototype.hasOwnProperty.call(UPDATE_FAILURE_NOTICES, kind)
    ? UPDATE_FAILURE_NOTICES[kind as RememberedFailureKind]
    : UPDATE_TEXTS.noticeNotStarted;
}

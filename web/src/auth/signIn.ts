/**
 * The one finishing step of every sign-in (password or single sign-on) and the Portuguese texts of a
 * refused sign-in. The finishing step makes all its store writes after its last wait, one after the other,
 * so no view ever sees a half-filled session.
 */
import { HttpError, type RestError } from '../session/apiClient';
import { getCurrentWindow } from '../core/host/index';
import { appLog } from '../core/log/appLog';
import { isEnvelope, logReplaced, serverText } from '../core/format/serverText';
import { isRecord } from '../core/guard/shape';
import { selectTenantContext, serverLogout } from './authApi';
import { SSO_TEXTS } from './sso/ssoTexts';
import {
  sipCredentialsOf,
  teamsAllowedAtSignIn,
  toFeatureList,
  updateChannelOf,
  type SsoProvider,
} from '../session/sessionFields';
import { useSessionStore } from '../session/sessionStore';

type Json = Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

// --- Texts -----------------------------------------------------------------------------------------------

const LOCKED =
  'Conta bloqueada temporariamente por excesso de tentativas. Aguarde alguns minutos ou contate o administrador.';

/** Known server messages of a refused sign-in and what the user reads instead. */
export const LOGIN_ERROR_TEXTS: Readonly<Record<string, string>> = {
  'Invalid email or password': 'E-mail ou senha inválidos',
  'Account is locked': LOCKED,
  'account is temporarily locked': LOCKED,
  'Account is disabled': 'Conta desativada. Contate o administrador.',
  'User not found': 'Usuário não encontrado',
  'Token expired': 'Sessão expirada. Faça login novamente.',
  Unauthorized: 'Não autorizado',
  'Too many requests': 'Muitas tentativas. Aguarde um momento.',
  'You are not authorized to use this application. Please contact your administrator.':
    'Você não tem permissão para acessar este aplicativo. Contate o administrador.',
  'no Teams access for this account':
    'Sua conta não está liberada para o Quilmo no Microsoft Teams. Peça ao administrador para ligar o aplicativo Microsoft Teams no seu usuário.',
  'Quilmo for Teams not enabled for this company':
    'O Quilmo para Microsoft Teams não está liberado para a sua empresa.',
};

export const NO_SOFTPHONE_TEXT = 'Esta conta não tem acesso via softphone.';
export const CONNECT_FAILED_TEXT =
  'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.';
export const NOT_SENT_TEXT = 'Erro inesperado ao tentar conectar.';
export const GENERIC_CONNECT_TEXT = 'Erro ao conectar ao servidor';

const STATUS_TEXTS: Readonly<Record<number, string>> = {
  401: 'E-mail ou senha inválidos',
  403: 'Acesso negado',
  429: 'Muitas tentativas. Aguarde um momento.',
};

function statusText(status?: number | null): string | null {
  if (typeof status !== 'number') return null;
  if (STATUS_TEXTS[status]) return STATUS_TEXTS[status];
  return status >= 500 ? 'Erro no servidor. Tente novamente.' : null;
}

/** The text of a refused or failed sign-in call. */
export function loginErrorMessage(message?: string | null, status?: number | null, details = ''): string {
  if (!message) return 'Falha ao realizar login';
  // Own entries only: a server message such as "constructor" is no key of the table.
  if (Object.prototype.hasOwnProperty.call(LOGIN_ERROR_TEXTS, message)) return LOGIN_ERROR_TEXTS[message];
  const said = `${message} ${details}`;
  if (status === 400 && (said.includes('ClientType') || said.includes('client_type'))) {
    return 'Este servidor ainda não suporta esta versão do Quilmo. Peça ao administrador para atualizar o PABX.';
  }
  const byStatus = statusText(status);
  if (byStatus) return byStatus;
  // Otherwise the server's message itself. A text that is not the server's (a framework's route text, a web
  // page) means an address that does not lead to its API.
  return serverText(message, 'login') || CONNECT_FAILED_TEXT;
}

function detailsText(error: RestError | undefined): string {
  const details: unknown = error?.details;
  if (!Array.isArray(details)) return '';
  return details.map((d) => (isRecord(d) ? text(d.message) : '')).join(' ');
}

/** The text of a password sign-in that threw (the login call, or the profile request after it). */
export function passwordSignInErrorText(error: unknown): string {
  if (error instanceof HttpError) {
    if (error.status > 0) {
      // An answer that is no envelope came from something other than the contact-centre server.
      if (error.body !== null && error.body !== '' && !isEnvelope(error.body)) {
        logReplaced('login', 'no_envelope', error.body);
        return statusText(error.status) ?? CONNECT_FAILED_TEXT;
      }
      const envelopeError = error.error;
      const message = text(envelopeError?.message) || error.statusText;
      return loginErrorMessage(message, error.status, detailsText(envelopeError));
    }
    return error.requestSent ? CONNECT_FAILED_TEXT : NOT_SENT_TEXT;
  }
  if (error instanceof Error) return error.message || GENERIC_CONNECT_TEXT;
  return GENERIC_CONNECT_TEXT;
}

// --- The finishing step ----------------------------------------------------------------------------------

/** The `data` of a successful sign-in envelope (login, second factor, context selection, single sign-on). */
export interface SignInAnswer {
  requires_2fa?: boolean;
  two_factor_token?: string;
  requires_context_selection?: boolean;
  temp_token?: string;
  contexts?: Array<{ type?: string; tenant_id?: unknown }>;
  token?: string;
  refresh_token?: string;
  identity?: { email?: string; display_name?: string };
  current_context?: Json;
}

/** What the sign-in page lends the finishing step. */
export interface SignInPage {
  /** Puts a text into the page's error area. */
  showError(text: string): void;
  navigate(to: string): void;
  /** The password form as it was submitted; read for a password sign-in only. */
  form: { email: string; password: string; remember: boolean };
}

function logNotFinished(provider: SsoProvider | null, reason: string, extra: Json = {}): void {
  if (provider) appLog.warn('sso_not_finished', { reason, ...extra });
}

/**
 * GET "/api/v1/portal/me" with the new token. It goes around the REST client: the store holds no token
 * yet, and a 401 here must not start a refresh. Failures are thrown as the REST client's HttpError so the
 * page words them as it words a failed login.
 */
async function fetchProfile(base: string, token: string): Promise<Json> {
  const url = `${base}/api/v1/portal/me`;
  try {
    new URL(url);
  } catch {
    throw new HttpError({
      message: `Invalid URL: ${url}`,
      status: 0,
      requestSent: false,
      method: 'GET',
      url,
    });
  }
  let response: Response;
  try {
    response = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
  } catch (e) {
    throw new HttpError({
      message: e instanceof Error ? e.message : String(e),
      status: 0,
      requestSent: true,
      method: 'GET',
      url,
    });
  }
  let body: unknown = null;
  try {
    const raw = await response.text();
    body = raw ? JSON.parse(raw) : null;
  } catch {
    body = null;
  }
  if (!response.ok) {
    throw new HttpError({
      message: `Request failed with status code ${response.status}`,
      status: response.status,
      statusText: response.statusText,
      body,
      requestSent: true,
      method: 'GET',
      url,
    });
  }
  return isRecord(body) ? body : {};
}

function firstTenantContext(contexts: unknown[]): Json | null {
  for (const entry of contexts) {
    if (isRecord(entry) && entry.type === 'tenant') return entry;
  }
  return null;
}

function stringList(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : null;
}

function agentNumberOf(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

/**
 * Completes a sign-in for the server `base`. True when the user is signed in (the page has then been left
 * for "/"); false after a text was put into the page's error; throws when the profile request fails, after
 * ending the new server session.
 */
export async function finishSignIn(
  answer: unknown,
  base: string,
  provider: SsoProvider | null,
  page: SignInPage,
): Promise<boolean> {
  let session: Json = isRecord(answer) ? answer : {};

  if (
    session.requires_context_selection === true &&
    typeof session.temp_token === 'string' &&
    session.temp_token !== '' &&
    Array.isArray(session.contexts)
  ) {
    // No choice is offered: the first tenant context in the server's order is the one.
    const context = firstTenantContext(session.contexts);
    if (!context) {
      logNotFinished(provider, 'no_softphone_company');
      page.showError(NO_SOFTPHONE_TEXT);
      return false;
    }
    const selected = await selectTenantContext(base, {
      temp_token: session.temp_token,
      context_type: 'tenant',
      tenant_id: context.tenant_id,
    });
    if (!selected.ok || selected.data === undefined || selected.data === null) {
      const code = !selected.ok ? (selected.error?.code ?? null) : null;
      logNotFinished(provider, 'company_not_opened', { status: selected.status, code });
      page.showError(
        selected.status === 0
          ? SSO_TEXTS.noConnection
          : loginErrorMessage(!selected.ok ? selected.error?.message : undefined, selected.status),
      );
      return false;
    }
    session = isRecord(selected.data) ? selected.data : {};
  }

  const token = text(session.token);
  if (!token) {
    logNotFinished(provider, 'answer_without_session');
    page.showError(SSO_TEXTS.invalidAnswer);
    return false;
  }
  const refreshToken = text(session.refresh_token);

  const identity: Json = isRecord(session.identity)
    ? session.identity
    : provider
      ? { email: '', display_name: '' }
      : { email: page.form.email, display_name: page.form.email };
  const context: Json = isRecord(session.current_context) ? session.current_context : {};

  let me: Json;
  try {
    me = await fetchProfile(base, token);
  } catch (error) {
    // The server opened a session that nobody will use.
    void serverLogout(base, token, refreshToken).catch(() => undefined);
    throw error;
  }

  const meData: Json = isRecord(me.data) ? me.data : {};
  const meUser: Json = isRecord(meData.user) ? meData.user : {};
  const contextFeatures = stringList(context.features);
  const features =
    contextFeatures && contextFeatures.length > 0 ? contextFeatures : (stringList(meUser.features) ?? []);
  const email = text(identity.email);
  const name = text(meUser.name) || text(identity.display_name) || email;

  const store = useSessionStore.getState();
  store.setApiBaseUrl(base);
  store.setTokens(token, refreshToken);
  store.setUserInfo(name, email);
  store.setFeatures(features);
  store.setTenantFeatures(toFeatureList(context.tenant_features));
  store.setAgentNumber(agentNumberOf(context.agent_number));
  store.setTeamsAllowed(teamsAllowedAtSignIn(features, context));
  store.setUpdateChannel(updateChannelOf(context));
  store.setCoordinationWS(text(meData.coordination_ws));
  if (me.success === true && isRecord(meData.sip)) store.setSIPCredentials(sipCredentialsOf(meData.sip));
  if (provider) {
    store.setLastSso(provider);
  } else {
    store.setLastSso(null);
    store.setRememberPassword(page.form.remember, page.form.email, page.form.password, base);
  }
  getCurrentWindow()
    .maximize()
    .catch(() => undefined);
  page.navigate('/');
  return true;
}

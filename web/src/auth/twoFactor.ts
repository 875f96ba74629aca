/**
 * The second-factor step of the sign-in page: six one-digit boxes, the code check and the resend with its
 * countdown. It serves the password sign-in and the single sign-on, which differ only in how a refused
 * code is worded and whether the user may try again.
 */
import { useCallback, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import type { RestError } from '../session/apiClient';
import { appLog } from '../core/log/appLog';
import { httpStatusOf, resendTwoFactor, verifyTwoFactor } from './authApi';
import type { SsoProvider } from '../session/sessionFields';
import { SSO_TEXTS } from './sso/ssoTexts';

export const CODE_LENGTH = 6;
export const RESEND_COUNTDOWN_S = 60;
export const INCOMPLETE_CODE_TEXT = 'Digite o código completo de 6 dígitos';
const RESEND_REFUSED_TEXT = 'Não foi possível reenviar. Tente efetuar login novamente.';

/** The text of a refused code (or, with `resend`, of a refused resend) of a password sign-in. */
export function twoFactorErrorMessage(error: RestError | undefined | null, resend = false): string {
  if (resend) return RESEND_REFUSED_TEXT;
  if (error?.code === 'RATE_LIMITED') return 'Muitas tentativas. Aguarde um minuto e tente de novo.';
  const message = typeof error?.message === 'string' ? error.message.toLowerCase() : '';
  if (message.includes('too many')) return 'Muitos códigos errados. Volte e entre de novo.';
  if (message.includes('expired')) return 'Código expirado. Reenvie um novo código.';
  if (message.includes('invalid')) return 'Código inválido. Tente novamente.';
  return 'Erro ao verificar. Tente novamente.';
}

export interface TwoFactorChallenge {
  /** The server's `two_factor_token`. */
  token: string;
  /** The server base URL the challenge belongs to. */
  base: string;
  /** The provider of a single sign-on attempt; null for a password sign-in. */
  sso: SsoProvider | null;
}

/** How single sign-on words a refused code or resend, and whether the step stays open for another try. */
export type SsoCodeOutcome = (
  error: RestError | undefined,
  resend: boolean,
) => { text: string; retry: boolean };

export interface TwoFactorOptions {
  /** The finishing step, bound to the page. */
  finish(answer: unknown, base: string, provider: SsoProvider | null): Promise<boolean>;
  showPageError(text: string): void;
  ssoCodeOutcome: SsoCodeOutcome;
}

const EMPTY: readonly string[] = Array.from({ length: CODE_LENGTH }, () => '');

function nextTick(fn: () => void): void {
  setTimeout(fn, 0);
}

function errorCode(error: RestError | undefined): string | null {
  return typeof error?.code === 'string' ? error.code : null;
}

export function useTwoFactorStep(options: TwoFactorOptions) {
  const [challenge, setChallenge] = useState<TwoFactorChallenge | null>(null);
  const [digits, setDigits] = useState<readonly string[]>(EMPTY);
  const [codeError, setCodeError] = useState('');
  const [verifying, setVerifying] = useState(false);
  const [resending, setResending] = useState(false);
  const [countdown, setCountdown] = useState(0);

  // Read by work that outlives the render it started in (timers, answers).
  const challengeRef = useRef<TwoFactorChallenge | null>(null);
  // Set before the check goes out: an Enter press and an automatic submit in one moment start one check.
  const guardRef = useRef(false);
  const resendingRef = useRef(false);
  const boxes = useRef<Array<HTMLInputElement | null>>([]);
  const optionsRef = useRef(options);
  optionsRef.current = options;

  // Focus moves once the view has been drawn: the boxes may not exist yet when the request is made.
  const [focusRequest, setFocusRequest] = useState<{ index: number } | null>(null);
  const focusBox = useCallback((index: number) => setFocusRequest({ index }), []);
  useEffect(() => {
    if (focusRequest) boxes.current[focusRequest.index]?.focus();
  }, [focusRequest]);

  const drop = useCallback(() => {
    challengeRef.current = null;
    setChallenge(null);
    setDigits(EMPTY);
    setCodeError('');
  }, []);

  // One steady tick per countdown run (a new challenge or a successful resend starts a run).
  const [countdownRun, setCountdownRun] = useState(0);
  const startCountdown = useCallback(() => {
    setCountdown(RESEND_COUNTDOWN_S);
    setCountdownRun((n) => n + 1);
  }, []);
  useEffect(() => {
    if (!challenge) return;
    const timer = setInterval(() => setCountdown((s) => Math.max(0, s - 1)), 1000);
    return () => clearInterval(timer);
  }, [challenge, countdownRun]);

  const open = useCallback(
    (token: string, base: string, provider: SsoProvider | null) => {
      const next = { token, base, sso: provider };
      challengeRef.current = next;
      setChallenge(next);
      setDigits(EMPTY);
      setCodeError('');
      startCountdown();
      focusBox(0);
    },
    [focusBox, startCountdown],
  );

  const refuseCode = (text: string) => {
    setCodeError(text);
    setDigits(EMPTY);
    focusBox(0);
  };

  const submit = async (given?: readonly string[]) => {
    const ch = challengeRef.current;
    if (!ch || guardRef.current) return;
    const code = (given ?? digits).join('');
    if (!new RegExp(`^[0-9]{${CODE_LENGTH}}$`).test(code)) {
      setCodeError(INCOMPLETE_CODE_TEXT);
      return;
    }
    guardRef.current = true;
    setVerifying(true);
    setCodeError('');
    const { finish, showPageError, ssoCodeOutcome } = optionsRef.current;
    try {
      const result = await verifyTwoFactor(ch.base, ch.token, code);
      // The user went back while the check was on its way: that challenge is over.
      if (challengeRef.current !== ch) return;
      if (!result.ok || result.data === undefined || result.data === null) {
        const error = result.ok ? undefined : result.error;
        if (result.status === 0) {
          if (ch.sso) appLog.warn('sso_no_connection', { step: 'code' });
          refuseCode(SSO_TEXTS.noConnection);
        } else if (!ch.sso) {
          refuseCode(twoFactorErrorMessage(error));
        } else {
          appLog.info('sso_code_refused', { status: result.status, code: errorCode(error) });
          const outcome = ssoCodeOutcome(error, false);
          if (outcome.retry) refuseCode(outcome.text);
          else {
            drop();
            showPageError(outcome.text);
          }
        }
        return;
      }
      let signedIn = false;
      try {
        signedIn = await finish(result.data, ch.base, ch.sso);
        if (signedIn && ch.sso) appLog.info('sso_signed_in', { provider: ch.sso });
      } catch (e) {
        if (ch.sso) appLog.warn('sso_failed', { step: 'session', status: httpStatusOf(e) });
        showPageError(SSO_TEXTS.afterCode);
      }
      // The form shows what the finishing step had to say.
      if (!signedIn) drop();
    } finally {
      guardRef.current = false;
      setVerifying(false);
    }
  };

  const submitRef = useRef(submit);
  submitRef.current = submit;
  const submitNextTick = (list: readonly string[]) => nextTick(() => void submitRef.current(list));

  const resend = async () => {
    const ch = challengeRef.current;
    if (!ch || resendingRef.current || countdown > 0) return;
    resendingRef.current = true;
    setResending(true);
    setCodeError('');
    const { showPageError, ssoCodeOutcome } = optionsRef.current;
    try {
      const result = await resendTwoFactor(ch.base, ch.token);
      if (challengeRef.current !== ch) return;
      if (result.ok) {
        if (ch.sso) appLog.info('sso_code_resent');
        setDigits(EMPTY);
        startCountdown();
        focusBox(0);
      } else if (result.status === 0) {
        if (ch.sso) appLog.warn('sso_no_connection', { step: 'resend' });
        setCodeError(SSO_TEXTS.noConnection);
      } else if (!ch.sso) {
        setCodeError(twoFactorErrorMessage(result.error, true));
      } else {
        appLog.info('sso_code_resend_refused', { status: result.status, code: errorCode(result.error) });
        const outcome = ssoCodeOutcome(result.error, true);
        if (outcome.retry) setCodeError(outcome.text);
        else {
          drop();
          showPageError(outcome.text);
        }
      }
    } finally {
      resendingRef.current = false;
      setResending(false);
    }
  };

  const back = () => {
    if (challengeRef.current?.sso) appLog.info('sso_code_left');
    drop();
  };

  const onBoxChange = (index: number, value: string) => {
    const typed = value.replace(/[^0-9]/g, '');
    const digit = typed.slice(-1);
    const next = [...digits];
    next[index] = digit;
    setDigits(next);
    if (!digit) return;
    if (index < CODE_LENGTH - 1) focusBox(index + 1);
    else if (next.every((d) => d !== '')) submitNextTick(next);
  };

  const onBoxKeyDown = (index: number, event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Backspace' && digits[index] === '' && index > 0) {
      event.preventDefault();
      const next = [...digits];
      next[index - 1] = '';
      setDigits(next);
      boxes.current[index - 1]?.focus();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      void submit();
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLElement>) => {
    event.preventDefault();
    const pasted = event.clipboardData
      .getData('text')
      .replace(/[^0-9]/g, '')
      .slice(0, CODE_LENGTH);
    if (!pasted) return;
    const next = EMPTY.map((_, i) => pasted[i] ?? '');
    setDigits(next);
    focusBox(Math.min(pasted.length, CODE_LENGTH - 1));
    if (pasted.length === CODE_LENGTH) submitNextTick(next);
  };

  const setBox = (index: number) => (element: HTMLInputElement | null) => {
    boxes.current[index] = element;
  };

  return {
    challenge,
    digits,
    codeError,
    verifying,
    resending,
    countdown,
    open,
    back,
    submit,
    resend,
    onBoxChange,
    onBoxKeyDown,
    onPaste,
    setBox,
  };
}

export type TwoFactorStep = ReturnType<typeof useTwoFactorStep>;

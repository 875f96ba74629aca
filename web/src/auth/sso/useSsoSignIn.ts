/**
 * Single sign-on behind the sign-in page's provider buttons: which buttons show for the server field, and
 * one attempt from the button press to the signed-in session.
 *
 * Every reset raises a generation counter; asynchronous work notes the generation it started under and
 * compares it after each wait, so a cancelled or replaced attempt never touches the page again.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { appLog } from '../../core/log/appLog';
import { httpStatusOf, serverLogout, ssoLogin, type AuthResult } from '../authApi';
import { useSessionStore } from '../../session/sessionStore';
import { verifySsoAssertion } from './assertion';
import { createSsoAttempt, type SsoAttempt } from './attempt';
import { useSsoAttemptStore } from './attemptStore';
import { decideSsoReturn } from './decision';
import { openInBrowser } from './openInBrowser';
import { probeServerField, type SsoProbe } from './ssoConfig';
import { ssoRefusalMessage, ssoServerErrorMessage, SSO_TEXTS } from './ssoMessages';
import { normalizeSsoServer, withoutWebScheme } from './serverAddress';
import { SSO_ATTEMPT_TTL_MS, type SsoProviderName } from './ssoSettings';
import { isRecord } from '../../core/guard/shape';

export const SERVER_PROBE_DEBOUNCE_MS = 700;
export const SERVER_PROBE_RETRY_DELAYS_MS = [4000, 15000] as const;
export const SSO_BUSY_RETRY_DELAYS_MS = [15000, 20000, 30000] as const;

export type SsoPhase =
  | { kind: 'idle' }
  | { kind: 'waiting'; provider: SsoProviderName }
  | { kind: 'confirm'; provider: SsoProviderName; server: string; previous: string }
  | { kind: 'working'; provider: SsoProviderName; busy: boolean };

export interface UseSsoSignInOptions {
  serverField: string;
  onStart(): void;
  onSignedIn(answer: unknown, base: string, provider: SsoProviderName): Promise<boolean>;
  onCode(token: string, base: string, provider: SsoProviderName): void;
  onError(text: string, askServer: boolean): void;
}

export interface SsoSignIn {
  providers: SsoProviderName[];
  movedTo: string | null;
  phase: SsoPhase;
  start(provider: SsoProviderName): void;
  reopen(): void;
  confirmServer(): void;
  cancel(): void;
}

interface ConfirmRecord {
  attempt: SsoAttempt;
  assertion: string;
  base: string;
  previous: string;
}

interface WorkingRecord {
  provider: SsoProviderName;
  busy: boolean;
}

const NO_PROVIDERS: SsoProviderName[] = [];

function textField(record: unknown, name: string): string {
  const value = isRecord(record) ? record[name] : undefined;
  return typeof value === 'string' ? value : '';
}

function derivePhase(
  working: WorkingRecord | null,
  confirm: ConfirmRecord | null,
  attempt: SsoAttempt | null,
): SsoPhase {
  if (working) return { kind: 'working', provider: working.provider, busy: working.busy };
  if (confirm) {
    return {
      kind: 'confirm',
      provider: confirm.attempt.provider,
      server: withoutWebScheme(confirm.base),
      previous: withoutWebScheme(confirm.previous),
    };
  }
  if (attempt) return { kind: 'waiting', provider: attempt.provider };
  return { kind: 'idle' };
}

export function useSsoSignIn(options: UseSsoSignInOptions): SsoSignIn {
  const field = options.serverField.trim();
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const [probe, setProbe] = useState<SsoProbe | null>(null);
  const [confirm, setConfirmState] = useState<ConfirmRecord | null>(null);
  const [working, setWorking] = useState<WorkingRecord | null>(null);
  const attempt = useSsoAttemptStore((s) => s.attempt);
  const answer = useSsoAttemptStore((s) => s.answer);

  const probeRef = useRef<SsoProbe | null>(null);
  const fieldRef = useRef(field);
  fieldRef.current = field;
  const confirmRef = useRef<ConfirmRecord | null>(null);
  const generation = useRef(0);
  const startGuard = useRef(false);
  const firstProbe = useRef(true);
  const lastPhase = useRef<SsoPhase['kind']>('idle');
  // Waits after a 429 end at once when the flow is reset.
  const pendingWaits = useRef(new Set<() => void>());

  const setConfirm = (next: ConfirmRecord | null) => {
    confirmRef.current = next;
    setConfirmState(next);
  };

  const resetFlow = useCallback(() => {
    generation.current += 1;
    useSsoAttemptStore.getState().cancel();
    confirmRef.current = null;
    setConfirmState(null);
    setWorking(null);
    for (const wake of pendingWaits.current) wake();
    pendingWaits.current.clear();
  }, []);

  const phase = derivePhase(working, confirm, attempt);
  useEffect(() => {
    lastPhase.current = phase.kind;
  }, [phase.kind]);

  // ---- the probe of the server field ----
  useEffect(() => {
    const controller = new AbortController();
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const record = (next: SsoProbe) => {
      probeRef.current = next;
      setProbe(next);
    };
    const wait = (ms: number) =>
      new Promise<void>((resolve) => {
        timer = setTimeout(resolve, ms);
      });
    const run = async () => {
      for (let tryIndex = 0; tryIndex <= SERVER_PROBE_RETRY_DELAYS_MS.length; tryIndex++) {
        if (tryIndex > 0) {
          await wait(SERVER_PROBE_RETRY_DELAYS_MS[tryIndex - 1]);
          if (!live) return;
        }
        const result = await probeServerField(field, controller.signal);
        if (!live) return;
        if (result) {
          record(result);
          return;
        }
        // Undecided: no buttons while the next try is pending.
        record({ field, origin: null, providers: [] });
      }
    };
    const immediate = firstProbe.current || field === '';
    firstProbe.current = false;
    if (immediate) void run();
    else timer = setTimeout(() => void run(), SERVER_PROBE_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
      controller.abort();
    };
  }, [field]);

  // ---- asking the server ----
  const submitSsoAssertion = useCallback(async (run: SsoAttempt, assertion: string, base: string) => {
    const gen = generation.current;
    const stale = () => gen !== generation.current;
    const { provider } = run;
    setConfirm(null);
    setWorking({ provider, busy: false });
    let step: 'server' | 'session' = 'server';
    try {
      let result: AuthResult = await ssoLogin(base, assertion, run.verifier);
      for (const delay of SSO_BUSY_RETRY_DELAYS_MS) {
        if (result.status !== 429 || stale()) break;
        appLog.info('sso_server_busy', { wait_s: delay / 1000 });
        setWorking({ provider, busy: true });
        await new Promise<void>((resolve) => {
          const wake = () => {
            clearTimeout(timer);
            pendingWaits.current.delete(wake);
            resolve();
          };
          const timer = setTimeout(wake, delay);
          pendingWaits.current.add(wake);
        });
        if (stale()) return;
        result = await ssoLogin(base, assertion, run.verifier);
      }
      const data = result.ok ? result.data : undefined;
      if (stale()) {
        const token = textField(data, 'token');
        appLog.info('sso_answer_dropped', { status: result.status, session_ended: token !== '' });
        // The attempt is over, but the server opened a session for it: end that session.
        if (token) void serverLogout(base, token, textField(data, 'refresh_token')).catch(() => undefined);
        return;
      }
      const { onCode, onError, onSignedIn } = optionsRef.current;
      if (result.status === 0) {
        appLog.warn('sso_no_connection', { step: 'server' });
        onError(SSO_TEXTS.noConnection, false);
        return;
      }
      if (!result.ok || data === undefined || data === null) {
        const error = result.ok ? undefined : result.error;
        appLog.info('sso_refused', { status: result.status, code: error?.code ?? null });
        onError(ssoServerErrorMessage(error), false);
        return;
      }
      const codeToken = textField(data, 'two_factor_token');
      if (isRecord(data) && data.requires_2fa === true && codeToken) {
        appLog.info('sso_code_asked');
        onCode(codeToken, base, provider);
        return;
      }
      step = 'session';
      if (await onSignedIn(data, base, provider)) appLog.info('sso_signed_in', { provider });
    } catch (e) {
      appLog.warn('sso_failed', { step, status: httpStatusOf(e) });
      if (!stale()) optionsRef.current.onError(SSO_TEXTS.generic, false);
    } finally {
      if (!stale()) setWorking(null);
    }
  }, []);

  // ---- receiving the return ----
  const handleSsoReturn = useCallback(async () => {
    const taken = useSsoAttemptStore.getState().take();
    if (!taken) return;
    const { attempt: run, link } = taken;
    const gen = generation.current;
    setWorking({ provider: run.provider, busy: false });
    try {
      const check = link.assertion
        ? await verifySsoAssertion(link.assertion, { challenge: run.challenge })
        : null;
      if (gen !== generation.current) return;
      const decision = decideSsoReturn(run, link, check, useSessionStore.getState().apiBaseUrl);
      if (decision.next === 'refuse') {
        appLog.info('sso_return_refused', {
          why: decision.why,
          reason: check && !check.ok ? check.reason : null,
        });
        setWorking(null);
        const message = ssoRefusalMessage(decision, run.provider);
        optionsRef.current.onError(message.text, message.askServer);
      } else if (decision.next === 'confirm') {
        appLog.info('sso_server_confirm_asked');
        setWorking(null);
        setConfirm({
          attempt: run,
          assertion: link.assertion ?? '',
          base: decision.base,
          previous: decision.previous,
        });
      } else {
        await submitSsoAssertion(run, link.assertion ?? '', decision.base);
      }
    } catch {
      appLog.warn('sso_failed', { step: 'answer', status: null });
      if (gen === generation.current) {
        setWorking(null);
        optionsRef.current.onError(SSO_TEXTS.generic, false);
      }
    }
  }, [submitSsoAssertion]);

  useEffect(() => {
    if (answer) void handleSsoReturn();
  }, [answer, handleSsoReturn]);

  // ---- the attempt's lifetime ----
  useEffect(() => {
    if (!attempt) return;
    const timer = setTimeout(
      () => {
        const held = useSsoAttemptStore.getState();
        if (held.attempt !== attempt || held.answer !== null) return;
        appLog.info('sso_expired');
        resetFlow();
        optionsRef.current.onError(SSO_TEXTS.expired, false);
      },
      Math.max(0, attempt.startedAt + SSO_ATTEMPT_TTL_MS - Date.now()),
    );
    return () => clearTimeout(timer);
  }, [attempt, resetFlow]);

  // Leaving the page ends the attempt without a word in the log.
  useEffect(() => () => resetFlow(), [resetFlow]);

  // ---- the actions ----
  const start = useCallback(
    (provider: SsoProviderName) => {
      if (startGuard.current) return;
      const recorded = probeRef.current;
      if (!recorded || recorded.field !== fieldRef.current || !recorded.providers.includes(provider)) return;
      startGuard.current = true;
      void (async () => {
        try {
          resetFlow();
          optionsRef.current.onStart();
          const gen = generation.current;
          const next = await createSsoAttempt(provider, recorded.origin, Date.now());
          if (gen !== generation.current) return;
          useSsoAttemptStore.getState().begin(next);
          appLog.info('sso_started', { provider, discovery: recorded.origin === null });
          const opened = await openInBrowser(next.url);
          if (!opened && gen === generation.current) {
            resetFlow();
            optionsRef.current.onError(SSO_TEXTS.browserFailed, false);
          }
        } catch {
          resetFlow();
          optionsRef.current.onError(SSO_TEXTS.generic, false);
        } finally {
          startGuard.current = false;
        }
      })();
    },
    [resetFlow],
  );

  const reopen = useCallback(() => {
    const running = useSsoAttemptStore.getState().attempt;
    if (running) void openInBrowser(running.url);
  }, []);

  const confirmServer = useCallback(() => {
    const record = confirmRef.current;
    if (record) void submitSsoAssertion(record.attempt, record.assertion, record.base);
  }, [submitSsoAssertion]);

  const cancel = useCallback(() => {
    if (lastPhase.current !== 'idle') appLog.info('sso_cancelled', { during: lastPhase.current });
    resetFlow();
  }, [resetFlow]);

  const current = probe && probe.field === field ? probe : null;
  const strict = field === '' ? null : normalizeSsoServer(field);
  const movedTo =
    current?.origin && strict !== null && current.origin !== strict ? withoutWebScheme(current.origin) : null;

  return {
    providers: current ? current.providers : NO_PROVIDERS,
    movedTo,
    phase,
    start,
    reopen,
    confirmServer,
    cancel,
  };
}

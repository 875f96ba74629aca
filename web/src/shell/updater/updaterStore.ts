/**
 * The self-update: when to ask, what the user is shown, how a failed installation is classified and
 * remembered across a relaunch, and when the process is relaunched.
 */
import { create } from 'zustand';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { classifyUpdateError } from './classifyUpdateError';
import { rememberUpdateFailure, takeUpdateFailure } from './updateFailure';
import { checkFailureText, noticeFor, UPDATE_TEXTS } from './updateTexts';
import {
  checkForUpdate,
  downloadUpdate,
  installUpdate,
  relaunchApp,
  type DownloadEvent,
  type UpdateHandle,
} from './updaterPlugin';

export type UpdateStatus =
  'idle' | 'checking' | 'uptodate' | 'available' | 'downloading' | 'installing' | 'error';

export interface UpdaterFields {
  status: UpdateStatus;
  version: string | null;
  notes: string;
  mandatory: boolean;
  progress: number;
  error: string | null;
  installFailed: boolean;
  notice: string | null;
  noticeDetail: string | null;
  mustRestart: boolean;
  snoozed: boolean;
  lastCheckedAt: number | null;
}

export interface UpdaterState extends UpdaterFields {
  check(manual?: boolean): Promise<void>;
  install(): Promise<void>;
  restart(): Promise<void>;
  snooze(): void;
}

export function initialUpdaterFields(): UpdaterFields {
  return {
    status: 'idle',
    version: null,
    notes: '',
    mandatory: false,
    progress: 0,
    error: null,
    installFailed: false,
    notice: null,
    noticeDetail: null,
    mustRestart: false,
    snoozed: false,
    lastCheckedAt: null,
  };
}

let pending: UpdateHandle | null = null;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Resolves once no call is ringing, being placed or in progress. A relaunch ends the process, and with it
 * any call that started while the update was downloading.
 */
export function whenPhoneIdle(): Promise<void> {
  if (usePhoneStore.getState().callState === 'idle') return Promise.resolve();
  appLog.info('update_relaunch_waits_for_call');
  return new Promise((resolve) => {
    const stop = usePhoneStore.subscribe((state) => {
      if (state.callState !== 'idle') return;
      stop();
      resolve();
    });
  });
}

export const useUpdaterStore = create<UpdaterState>()((set, get) => ({
  ...initialUpdaterFields(),

  async check(manual = false) {
    const { status, mustRestart } = get();
    if (mustRestart || status === 'checking' || status === 'downloading' || status === 'installing') return;
    set({ status: 'checking', error: null, installFailed: false, snoozed: false });
    let handle: UpdateHandle | null;
    try {
      handle = await checkForUpdate(useSessionStore.getState().updateChannel);
    } catch (e) {
      const error = messageOf(e);
      pending = null;
      set({ status: 'error', error: checkFailureText(error) });
      appLog.warn('update_check_failed', { error, manual });
      return;
    }
    set({ lastCheckedAt: Date.now() });
    if (!handle) {
      pending = null;
      set({
        status: 'uptodate',
        version: null,
        notes: '',
        mandatory: false,
        notice: null,
        noticeDetail: null,
      });
      appLog.info('update_check', { result: 'up_to_date', manual });
      return;
    }
    pending = handle;
    const mandatory = handle.rawJson?.mandatory === true;
    const failure = takeUpdateFailure(handle.version);
    set({
      status: 'available',
      version: handle.version,
      notes: handle.body ?? '',
      mandatory,
      progress: 0,
      ...(failure ? { notice: noticeFor(failure.kind), noticeDetail: failure.detail || null } : {}),
    });
    appLog.info('update_check', { result: 'available', version: handle.version, mandatory, manual });
    if (failure) appLog.info('update_failure_noted', { version: handle.version, kind: failure.kind });
  },

  async install() {
    const handle = pending;
    if (!handle || get().mustRestart) return;
    const { status } = get();
    if (status === 'checking' || status === 'downloading' || status === 'installing') return;
    const version = handle.version;
    set({
      status: 'downloading',
      progress: 0,
      error: null,
      installFailed: false,
      notice: null,
      noticeDetail: null,
    });
    appLog.info('update_install_start', { version });

    let total = 0;
    let received = 0;
    let finished = false;
    const onEvent = (e: DownloadEvent) => {
      if (e.event === 'Started') {
        total = Number(e.data?.contentLength ?? 0) || 0;
      } else if (e.event === 'Progress') {
        received += Number(e.data?.chunkLength ?? 0) || 0;
        if (total > 0) set({ progress: Math.min(99, Math.round((received * 100) / total)) });
      } else if (e.event === 'Finished') {
        finished = true;
        set({ status: 'installing', progress: 100 });
      }
    };
    try {
      await downloadUpdate(handle, onEvent);
      if (!finished) onEvent({ event: 'Finished' });
      // Installing may end the process (an installer takes over), and the relaunch surely does.
      await whenPhoneIdle();
      await installUpdate(handle);
      appLog.info('update_installed', { version });
      await relaunchApp();
    } catch (e) {
      const error = messageOf(e);
      const verdict = classifyUpdateError(error, finished);
      appLog.error('update_install_failed', { version, error, kind: verdict.kind });
      if (!verdict.relaunch) {
        set({ status: 'available', error: verdict.text, installFailed: true, progress: 0 });
        return;
      }
      pending = null;
      rememberUpdateFailure(version, verdict.kind as 'not_started' | 'cancelled' | 'stale', error);
      await get().restart();
    }
  },

  async restart() {
    set({ status: 'installing', progress: 100, error: null, installFailed: false });
    appLog.info('update_restart_after_failure', { version: get().version });
    try {
      await whenPhoneIdle();
      await relaunchApp();
    } catch (e) {
      appLog.error('update_restart_failed', { error: messageOf(e) });
      set({
        status: 'available',
        error: UPDATE_TEXTS.restartNeeded,
        installFailed: true,
        mustRestart: true,
        progress: 0,
      });
    }
  },

  snooze() {
    appLog.info('update_snoozed', { version: get().version });
    set({ snoozed: true });
  },
}));

/** Tests: back to a fresh process. */
export function resetUpdaterForTests(): void {
  pending = null;
  useUpdaterStore.setState(initialUpdaterFields());
}

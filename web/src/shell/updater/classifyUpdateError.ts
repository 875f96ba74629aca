import { UPDATE_TEXTS, type RememberedFailureKind } from './updateTexts';

export type UpdateErrorKind = RememberedFailureKind | 'download' | 'signature';

export interface UpdateErrorClass {
  kind: UpdateErrorKind;
  /** Whether the program is relaunched (and the failure remembered across it). */
  relaunch: boolean;
  text: string;
}

const STALE_HANDLE = /resource id\s*\d+\s*is invalid/i;
const SIGNATURE = /signature|minisign/i;
const OS_ERROR = /\(\s*os error\s+(\d+)\s*\)/gi;
/** The Windows code of an operation the user cancelled: the elevation prompt was refused. */
const USER_CANCELLED = 1223;

function osErrorCodes(message: string): number[] {
  return Array.from(message.matchAll(OS_ERROR), (m) => Number(m[1]));
}

/** Decides what a failed download or installation means for the user; the first matching rule wins. */
export function classifyUpdateError(message: string, downloadFinished: boolean): UpdateErrorClass {
  if (STALE_HANDLE.test(message)) return { kind: 'stale', relaunch: true, text: UPDATE_TEXTS.restartNeeded };
  if (!downloadFinished) return { kind: 'download', relaunch: false, text: UPDATE_TEXTS.download };
  const codes = osErrorCodes(message);
  if (SIGNATURE.test(message) && codes.length === 0)
    return { kind: 'signature', relaunch: false, text: UPDATE_TEXTS.signature };
  if (codes.includes(USER_CANCELLED))
    return { kind: 'cancelled', relaunch: true, text: UPDATE_TEXTS.restartNeeded };
  return { kind: 'not_started', relaunch: true, text: UPDATE_TEXTS.restartNeeded };
}

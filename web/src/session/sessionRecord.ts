/**
 * The persisted session record in local storage: read back (older versions migrated, members of the wrong
 * type left at their default, secrets found there taken out for the protected store) and written without
 * its secrets. A window other than the main one keeps no secrets at all.
 */
import { checkStored, isRecord } from '../core/guard/shape';
import { appLog } from '../core/log/appLog';
import {
  type Json,
  PERSISTED_FIELDS,
  PERSISTED_SHAPES,
  SESSION_RECORD_VERSION,
  SESSION_STORAGE_KEY,
  type SessionFields,
  defaultSessionFields,
  nonEmptyText,
} from './sessionFields';

// --- Loading -------------------------------------------------------------------------------------------

interface LoadResult {
  fields: SessionFields;
  /** The record must be written again at once (migrated, or a secret left it). */
  rewrite: boolean;
  /** Secrets found in an old record, to move into the protected store. */
  movedPassword: string | null;
  movedRefreshToken: string | null;
}

/** The stored record, or null; `dropped` says why a record that is there was not taken. */
function readStoredRecord(): { record: Json | null; dropped?: 'unreadable' | 'not_a_record' } {
  let text: string | null;
  try {
    text = localStorage.getItem(SESSION_STORAGE_KEY);
  } catch {
    return { record: null };
  }
  if (text === null) return { record: null };
  try {
    const parsed: unknown = JSON.parse(text);
    return isRecord(parsed) ? { record: parsed } : { record: null, dropped: 'not_a_record' };
  } catch {
    return { record: null, dropped: 'unreadable' };
  }
}

export function loadSession(mainWindow: boolean): LoadResult {
  const fields = defaultSessionFields();
  const result: LoadResult = { fields, rewrite: false, movedPassword: null, movedRefreshToken: null };
  const { record, dropped } = readStoredRecord();
  // Said once, by the window that owns the record (it writes it again at once); only names, never values.
  const log = mainWindow ? appLog.warn : () => undefined;
  if (!record) {
    if (dropped) log('stored_session_dropped', { reason: dropped });
    return result;
  }

  if ('state' in record && !isRecord(record.state)) log('stored_session_dropped', { reason: 'no_state' });
  const state: Json = isRecord(record.state) ? { ...record.state } : {};
  if (record.version !== SESSION_RECORD_VERSION) {
    const version = typeof record.version === 'number' ? record.version : 0;
    if (version < 1) state.theme = 'light';
    if (version < 2 && nonEmptyText(state.savedPassword) && !('savedPasswordServer' in state)) {
      state.savedPasswordServer = typeof state.apiBaseUrl === 'string' ? state.apiBaseUrl : '';
    }
    result.rewrite = true;
  }

  if (nonEmptyText(state.savedPassword)) {
    result.movedPassword = state.savedPassword;
    result.rewrite = true;
  }
  delete state.savedPassword;

  // Written by versions that kept these secrets in the record.
  if (nonEmptyText(state.refreshToken)) {
    result.movedRefreshToken = state.refreshToken;
    result.rewrite = true;
  }
  if (nonEmptyText(state.sipEncryptedPassword)) result.rewrite = true;

  const target = fields as unknown as Json;
  const droppedFields: string[] = [];
  for (const key of PERSISTED_FIELDS) {
    if (!(key in state)) continue;
    // A value of another type keeps the field's default; the rest of the record still counts.
    const checked = checkStored(PERSISTED_SHAPES[key], state[key]);
    if (checked.ok) target[key] = checked.value === undefined ? null : checked.value;
    else {
      result.rewrite = true;
      droppedFields.push(key);
    }
  }
  if (droppedFields.length > 0) log('stored_session_fields_dropped', { fields: droppedFields });
  fields.refreshToken = null;
  if (!mainWindow) {
    // Other windows make no REST calls and may not reach the credential store: they keep no secrets.
    fields.sipEncryptedPassword = '';
    result.movedPassword = null;
    result.movedRefreshToken = null;
    result.rewrite = false;
  } else {
    fields.refreshToken = result.movedRefreshToken;
    if (result.movedPassword) fields.savedPassword = result.movedPassword;
  }
  return result;
}

function recordText(state: SessionFields): string {
  const out: Json = {};
  for (const key of PERSISTED_FIELDS) out[key] = state[key];
  out.refreshToken = null;
  out.sipEncryptedPassword = '';
  return JSON.stringify({ state: out, version: SESSION_RECORD_VERSION });
}

export function writeRecord(state: SessionFields): void {
  try {
    localStorage.setItem(SESSION_STORAGE_KEY, recordText(state));
  } catch {
    // Storage full or blocked: the session still works for this run.
  }
}

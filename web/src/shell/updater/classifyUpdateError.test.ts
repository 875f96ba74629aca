import { describe, expect, it } from 'vitest';
import { classifyUpdateError } from './classifyUpdateError';
import { UPDATE_TEXTS } from './updateTexts';

describe('classifyUpdateError', () => {
  const cases: Array<[string, string, boolean, string, boolean, string]> = [
    // name, message, download finished, kind, relaunch, text
    [
      'lost handle, before the end',
      'resource id 3 is invalid',
      false,
      'stale',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
    ['lost handle, any case', 'Resource ID 12 IS INVALID', true, 'stale', true, UPDATE_TEXTS.restartNeeded],
    [
      'broken connection',
      'download failed after 512 bytes: Connection closed',
      false,
      'download',
      false,
      UPDATE_TEXTS.download,
    ],
    [
      'OS code before the end is still a download failure',
      'failed (os error 1223)',
      false,
      'download',
      false,
      UPDATE_TEXTS.download,
    ],
    [
      'signature mentioned before the end',
      'signature does not match',
      false,
      'download',
      false,
      UPDATE_TEXTS.download,
    ],
    [
      'refused signature',
      'update signature does not match the downloaded file',
      true,
      'signature',
      false,
      UPDATE_TEXTS.signature,
    ],
    ['signature tool named', 'Minisign: bad key', true, 'signature', false, UPDATE_TEXTS.signature],
    [
      'signature with an OS code is an installer failure',
      'signature store failed (os error 5)',
      true,
      'not_started',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
    [
      'elevation refused',
      'failed to start the installer: cancelled (os error 1223)',
      true,
      'cancelled',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
    [
      'elevation refused beside a signature word',
      'signature ok, installer failed (os error 1223)',
      true,
      'cancelled',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
    [
      'other OS failure',
      'failed to start the installer: Access is denied. (os error 5)',
      true,
      'not_started',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
    [
      'a code that only looks like 1223',
      'failed (os error 12230)',
      true,
      'not_started',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
    [
      'anything else after the end',
      'update could not be swapped in: disk full',
      true,
      'not_started',
      true,
      UPDATE_TEXTS.restartNeeded,
    ],
  ];
  it.each(cases)('%s', (_name, message, finished, kind, relaunch, text) => {
    expect(classifyUpdateError(message, finished)).toEqual({ kind, relaunch, text });
  });
});

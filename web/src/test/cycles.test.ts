// @vitest-environment node
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

const WEB = fileURLToPath(new URL('../..', import.meta.url));
const DEVSERVER = fileURLToPath(new URL('../../../devserver', import.meta.url));

// A rule that cannot read the files it follows (an extension it does not parse) finds no circle and passes
// everything; these fixtures close a real circle with a module on the disk.
const LINTS = {
  web: () => new ESLint({ cwd: WEB }),
  devserver: () => new ESLint({ cwd: DEVSERVER, overrideConfigFile: `${WEB}/eslint.devserver.config.js` }),
};

async function cycleErrors(lint: keyof typeof LINTS, file: string, code: string): Promise<string[]> {
  const [result] = await LINTS[lint]().lintText(code, { filePath: file });
  return result.messages.filter((m) => m.ruleId === 'import-x/no-cycle').map((m) => m.message);
}

describe('import circles', () => {
  it.each([
    [
      'web',
      `${WEB}/src/core/host/calls.ts`,
      "import { writeFile } from './fs';\nexport const keep = writeFile;\n",
    ],
    [
      'devserver',
      `${DEVSERVER}/src/supervisorScope.mjs`,
      "import { CALL_QUEUES } from './reportsSeed.mjs';\nexport const keep = CALL_QUEUES;\n",
    ],
  ] as const)('a circle in %s fails the lint', async (lint, file, code) => {
    expect(await cycleErrors(lint, file, code)).toEqual([expect.stringContaining('Dependency cycle')]);
  });

  it('a type-only import back is no circle: it is gone from the build', async () => {
    const code = "import type { HostTransport } from './index';\nexport type Kept = HostTransport;\n";
    expect(await cycleErrors('web', `${WEB}/src/core/host/fs.ts`, code)).toEqual([]);
  });
});

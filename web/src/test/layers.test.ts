// @vitest-environment node
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

const WEB = fileURLToPath(new URL('../..', import.meta.url));

async function layerErrors(file: string, code: string): Promise<string[]> {
  const eslint = new ESLint({ cwd: WEB });
  const [result] = await eslint.lintText(code, { filePath: `${WEB}/${file}` });
  return result.messages.filter((m) => m.ruleId === 'boundaries/dependencies').map((m) => m.message);
}

describe('one-way layers', () => {
  it.each([
    ['src/core/fixture.ts', "import { useSessionStore } from '../session/sessionStore';", 'core', 'session'],
    ['src/session/fixture.ts', "import { signOut } from '../auth/signOut';", 'session', 'auth'],
    ['src/auth/fixture.ts', "import { agentApi } from '../agent/session/agentApi';", 'auth', 'feature'],
    ['src/phone/fixture.ts', "import { boot } from '../shell/boot/boot';", 'feature', 'shell'],
  ])('%s importing upwards fails the lint', async (file, code, from, to) => {
    const errors = await layerErrors(
      file,
      `${code}\nexport const used = [${code.match(/\{ (\w+) \}/)![1]}];\n`,
    );
    expect(errors).toEqual([expect.stringContaining(`The ${from} layer must not import the ${to} layer`)]);
  });

  it.each([
    ['src/shell/fixture.ts', "import { agentApi } from '../agent/session/agentApi';"],
    ['src/agent/fixture.ts', "import { useCallHistoryStore } from '../phone/callHistoryStore';"],
    ['src/auth/fixture.ts', "import { useSessionStore } from '../session/sessionStore';"],
  ])('%s importing its own layer or a lower one passes', async (file, code) => {
    expect(
      await layerErrors(file, `${code}\nexport const used = [${code.match(/\{ (\w+) \}/)![1]}];\n`),
    ).toEqual([]);
  });
});

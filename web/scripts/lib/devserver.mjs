/* global process, URL */
// Starts the stand-in server on a free port for a benchmark, with any further arguments (a load mode, say).
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const DEVSERVER = fileURLToPath(new URL('../../../devserver/server.mjs', import.meta.url));

export async function startDevserver(args = []) {
  const child = spawn(process.execPath, [DEVSERVER, '--port', '0', '--quiet', ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /ouvindo em (http:\/\/[\d.]+:\d+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.once('exit', (code) => reject(new Error(`devserver exited with ${code}`)));
  });
  return { url, hubUrl: `${url.replace(/^http/, 'ws')}/ws`, stop: () => child.kill('SIGTERM') };
}

import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { defineConfig } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './e2e/chromium';

// The built UI (an end-to-end build in ../dist-e2e) served by Vite's preview server, against the stand-in contact-centre server,
// in Debian's Chromium.
const DEVSERVER_PORT = Number(process.env.QLM_DEVSERVER_PORT ?? 4010);
const PREVIEW_PORT = Number(process.env.QLM_PREVIEW_PORT ?? 4173);
// The SIP server the stand-in's profiles name: a signed-in shell connects its phone at once.
const SIP_WS_PORT = Number(process.env.QLM_SIP_WS_PORT ?? 28080);
const SIP_RUNTIME_DIR = join(tmpdir(), `qlm-playwright-sip-${SIP_WS_PORT}`);
// Where the SIP server mirrors its messages to the stand-in, which keeps the call history from them.
const SIP_TRACE_PORT = SIP_WS_PORT + 1000;

export default defineConfig({
  testDir: './e2e',
  testMatch: /.*\.e2e\.ts$/,
  fullyParallel: false,
  workers: 1,
  retries: 0,
  // A loaded or two-core machine is slow to draw; the runs never assert times, so a longer wait only costs a
  // run that fails anyway.
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [['list']],
  outputDir: '../test-artifacts/playwright',
  use: {
    baseURL: `http://127.0.0.1:${PREVIEW_PORT}`,
    browserName: 'chromium',
    launchOptions: {
      executablePath: CHROMIUM_PATH,
      args: CHROMIUM_ARGS,
    },
    screenshot: 'only-on-failure',
  },
  webServer: [
    {
      command: `node ../devserver/server.mjs --port ${DEVSERVER_PORT} --sip-server ws://127.0.0.1:${SIP_WS_PORT} --sip-trace-port ${SIP_TRACE_PORT}`,
      port: DEVSERVER_PORT,
      reuseExistingServer: false,
      timeout: 20_000,
    },
    {
      command: `SIP_TRACE_PORT=${SIP_TRACE_PORT} SIP_WS_PORT=${SIP_WS_PORT} SIP_WSS_PORT=${SIP_WS_PORT + 363} SIP_PORT=${SIP_WS_PORT - 3020} SIP_RUNTIME_DIR=${SIP_RUNTIME_DIR} ../sip/start.sh`,
      port: SIP_WS_PORT,
      reuseExistingServer: false,
      timeout: 20_000,
    },
    {
      // A build of its own: the one the host embeds (../dist) leaves out the development pages, such as the
      // supervisor's gallery, that these runs drive.
      command: `npx vite build --mode e2e --outDir ../dist-e2e --emptyOutDir --logLevel warn && npx vite preview --outDir ../dist-e2e --host 127.0.0.1 --port ${PREVIEW_PORT} --strictPort`,
      port: PREVIEW_PORT,
      reuseExistingServer: false,
      timeout: 180_000,
    },
  ],
});

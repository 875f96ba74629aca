// Placing a call, in the host's own engine: from the real click on "Ligar" (its pointerdown's time stamp, as
// the page got it) to the INVITE handed to the SIP server's socket, and where that time goes: the microphone
// opened, the offer's ICE candidates gathered (host candidates only: no STUN or TURN server is configured),
// the INVITE written. The callee is a number nobody has registered, so the SIP server turns each call away
// and the next starts from an idle phone; the figure ends before any answer of the peer. The machine's load
// average is printed with the figures. Not a test: it asserts nothing. Needs Kamailio (sip/) and Xvfb.
//
//   node scripts/bench-call.mjs <host binary> [--calls 30]
import { loadavg, tmpdir } from 'node:os';
import { mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, hostInstance, sleep, typeInto, waitFor } from './lib/host_e2e.mjs';
import { click, phoneState, signIn, startSip, stopSip } from './lib/host_call.mjs';
import { standInOverTls } from './lib/stand_in_tls.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node scripts/bench-call.mjs <host binary> [--calls 30]');
  process.exit(2);
}
const at = process.argv.indexOf('--calls');
const CALLS = at > 0 ? Number(process.argv[at + 1]) : 30;
const NOBODY = '1999';
const load = () =>
  loadavg()
    .map((x) => x.toFixed(2))
    .join(' ');

/** Runs in the page once: notes when the microphone opens, when gathering ends and when an INVITE is sent. */
function instrument() {
  const w = window;
  w.__qlmCallMarks = [];
  const mark = (what, detail) => w.__qlmCallMarks.push({ what, detail, at: performance.now() });
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    if (typeof data === 'string' && data.startsWith('INVITE ')) mark('invite');
    return send.call(this, data);
  };
  const media = navigator.mediaDevices;
  const open = media.getUserMedia.bind(media);
  media.getUserMedia = (c) => open(c).then((s) => (mark('microphone'), s));
  const Pc = window.RTCPeerConnection;
  window.RTCPeerConnection = function (...args) {
    const pc = new Pc(...args);
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') mark('gathered');
    });
    pc.addEventListener('icecandidate', (e) => {
      if (e.candidate) mark('candidate', e.candidate.candidate);
    });
    return pc;
  };
  window.RTCPeerConnection.prototype = Pc.prototype;
  addEventListener('pointerdown', (e) => (w.__qlmCallPress = e.timeStamp), true);
}

const figures = [];
let sipServer;
let server;
const artifacts = mkdtempSync(join(tmpdir(), 'qlm-bench-call-'));
const host = hostInstance({
  binary,
  artifacts,
  name: 'bench-call',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS:
      `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors --use-fake-device-for-media-stream`.trim(),
  },
});
const loads = [load()];
try {
  sipServer = await startSip();
  server = await standInOverTls({ args: ['--quiet', '--sip-server', sipServer.url] });
  host.start();
  const page = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await signIn(page, server.url.replace(/^https:\/\//, ''));
  await waitFor(async () => (await phoneState(page))?.registered === true, 30000, 'the phone registered');
  await page.evaluate(instrument);
  await sleep(2000);
  for (let i = 0; i < CALLS; i++) {
    await waitFor(async () => (await phoneState(page))?.callState === 'idle', 20000, 'an idle phone');
    await typeInto(page, 'input[aria-label="Número"]', NOBODY);
    await sleep(500);
    await page.evaluate(() => (window.__qlmCallMarks.length = 0));
    // The dial button, found by its text; the run marks it for the click.
    await page.evaluate(() =>
      [...document.querySelectorAll('[data-dialer-panel] button')]
        .find((b) => b.textContent.trim() === 'Ligar')
        ?.setAttribute('data-bench-dial', ''),
    );
    await click(page, '[data-bench-dial]');
    const marks = await waitFor(
      () => page.evaluate(() => (window.__qlmCallMarks.some((m) => m.what === 'invite') ? window.__qlmCallMarks : null)),
      20000,
      'the INVITE',
    );
    const press = await page.evaluate(() => window.__qlmCallPress);
    const first = (what) => marks.find((m) => m.what === what)?.at - press;
    if (process.env.QLM_BENCH_CALL_DETAIL) console.log(marks.map((m) => `${(m.at - press).toFixed(1)} ${m.what} ${m.detail ?? ''}`).join('\n'));
    figures.push({ microphone: first('microphone'), candidate: first('candidate'), gathered: first('gathered'), invite: first('invite') });
    await sleep(1000);
  }
  loads.push(load());
} finally {
  await host.stop();
  await server?.stop();
  stopSip(sipServer);
  rmSync(artifacts, { recursive: true, force: true });
}

const pct = (key, p) => {
  const s = figures.map((f) => f[key]).filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)].toFixed(1) : 'none';
};
console.log(`call, in the host's engine; load average (1, 5, 15 min) ${loads[0]} before, ${loads[1] ?? '?'} after`);
console.log(`call: ${figures.length} calls placed by a real click on "Ligar", from the press (p50 / p99, ms):`);
console.log(`  the microphone open          ${pct('microphone', 50)} / ${pct('microphone', 99)}`);
console.log(`  the first ICE candidate      ${pct('candidate', 50)} / ${pct('candidate', 99)}`);
console.log(`  the engine's gathering ended ${pct('gathered', 50)} / ${pct('gathered', 99)} (none where every call was turned away before it)`);
console.log(`  the INVITE handed to the socket ${pct('invite', 50)} / ${pct('invite', 99)} (target 100 ms)`);
console.log('How to read these figures, and the latest ones: docs/performance.md');

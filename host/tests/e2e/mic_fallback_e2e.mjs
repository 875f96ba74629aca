// A call whose microphone goes away, on the audio server's own sources: Ana chooses the "Headset_USB"
// microphone (a 440 Hz tone) by hand in Configurações › Áudio and answers a call; the far party, a plain SIP
// phone in Debian's Chromium, checks which tone it hears. The headset's source is unloaded mid-call: soon
// (the figure is printed) the far party hears the default microphone ("Microfone_Interno", 880 Hz) and the call panel says so in
// Portuguese; with every source gone the panel says there is none and shows the microphone warning; the
// headset plugged in again is Ana's choice again, and the call takes it up. Needs Xvfb, the built host binary,
// Kamailio, /usr/bin/chromium and a PulseAudio server (scripts/test.sh starts one); without them the run says
// so and passes. The audio server's sources are put back as they were at the end.
//
//   node host/tests/e2e/mic_fallback_e2e.mjs <host binary> [artifacts dir]
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, evaluateWithin, exitFromPage, hostInstance, press, savePicture, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { CHROMIUM, call, openCaller, phoneState, signIn, startSip, stopSip } from '../../../scripts/lib/host_call.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/mic_fallback_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const have = (cmd) => spawnSync('bash', ['-c', `command -v ${cmd}`], { stdio: 'ignore' }).status === 0;
const pactl = (...args) => execFileSync('pactl', args, { encoding: 'utf8' }).trim();
const pulseUp = () => have('pactl') && spawnSync('pactl', ['info'], { stdio: 'ignore' }).status === 0;
if (!have('kamailio') || !existsSync(CHROMIUM) || !pulseUp()) {
  console.log('note: no Kamailio, Chromium or PulseAudio server here; the microphone fallback run is skipped');
  process.exit(0);
}

const HEADSET = { name: 'qlm_headset_usb', label: 'Headset_USB', hz: 440 };
const BUILT_IN = { name: 'qlm_mic_interno', label: 'Microfone_Interno', hz: 880 };
const TONES = [HEADSET.hz, BUILT_IN.hz];

/** The audio server as it was: its default source and the modules of the sources the run will take away. */
function audioServerBefore() {
  const defaultSource = pactl('get-default-source');
  const modules = pactl('list', 'short', 'modules')
    .split('\n')
    .map((line) => line.split('\t'))
    .filter(([, name]) => name === 'module-null-source' || name === 'module-sine-source')
    .map(([index, name, args]) => ({ index, name, args: args ?? '' }));
  return { defaultSource, modules };
}

const loadSine = (source) =>
  pactl('load-module', 'module-sine-source', `source_name=${source.name}`, `frequency=${source.hz}`, `source_properties=device.description=${source.label}`);

/**
 * Runs in the far party's page: how far each tone of `tones` stands above the spectrum's median (dB) in what
 * arrives on its call, over a quarter of a second; null before the call carries audio.
 */
async function heard(tones) {
  const receiver = window.__call?.connection?.getReceivers().find((r) => r.track?.kind === 'audio');
  if (!receiver) return null;
  if (window.__heardTrack !== receiver.track) {
    window.__heardTrack = receiver.track;
    // The engine hands a remote track to Web Audio only while an element plays it.
    const el = document.getElementById('far');
    el.srcObject = new MediaStream([receiver.track]);
    el.muted = true;
    await el.play().catch(() => undefined);
    window.__ctx ??= new AudioContext();
    window.__analyser = window.__ctx.createAnalyser();
    window.__analyser.fftSize = 8192;
    window.__analyser.smoothingTimeConstant = 0;
    window.__ctx.createMediaStreamSource(new MediaStream([receiver.track])).connect(window.__analyser);
  }
  await window.__ctx.resume();
  await new Promise((r) => setTimeout(r, 250));
  const bins = new Float32Array(window.__analyser.frequencyBinCount);
  window.__analyser.getFloatFrequencyData(bins);
  const perBin = window.__ctx.sampleRate / window.__analyser.fftSize;
  const sorted = Array.from(bins).filter(Number.isFinite).sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)] ?? -200;
  return tones.map((hz) => {
    const centre = Math.round(hz / perBin);
    let peak = -Infinity;
    for (let i = centre - 3; i <= centre + 3; i += 1) peak = Math.max(peak, bins[i]);
    return Number.isFinite(peak) ? Math.round(peak - median) : 0;
  });
}

/** Which of the two tones the far party hears now: the one clearly above the other, or null for neither. */
async function toneHeard(caller) {
  const levels = await caller.page.evaluate(heard, TONES);
  if (!levels) return { tone: null, levels };
  const [a, b] = levels;
  const tone = a > 20 && a > b + 10 ? HEADSET.hz : b > 20 && b > a + 10 ? BUILT_IN.hz : null;
  return { tone, levels };
}

/**
 * Samples what the far party hears for `ms` from now: when it first heard `hz` (ms from `from`), and
 * whether the samples of the last second all heard it.
 */
async function listen(caller, hz, from, ms) {
  const samples = [];
  while (Date.now() - from < ms) {
    const at = Date.now() - from;
    samples.push({ at, ...(await toneHeard(caller)) });
  }
  const first = samples.find((s) => s.tone === hz)?.at ?? null;
  const tail = samples.filter((s) => s.at >= ms - 1000);
  return { first, steady: tail.length > 0 && tail.every((s) => s.tone === hz), samples };
}

const brief = (samples) => samples.map((s) => `${s.at}:${s.tone ?? '-'}${s.levels ? `[${s.levels}]` : ''}`).join(' ');

const panelText = (page, selector) =>
  evaluateWithin(page, (s) => document.querySelector(`[data-testid="active-call-panel"] ${s}`)?.textContent ?? null, selector);

const { check, finish } = checker();

const before = audioServerBefore();
let headsetModule = loadSine(HEADSET);
let builtInModule = loadSine(BUILT_IN);
pactl('set-default-source', BUILT_IN.name);
const unloaded = [];

const host = hostInstance({
  binary,
  artifacts,
  name: 'mic-fallback',
  env: {
    // The real capture devices of the audio server: no fake microphone.
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim(),
  },
});
let sipServer;
let server;
let caller;
let running;
let main;
try {
  sipServer = await startSip();
  server = await standInOverTls({ args: ['--quiet', '--sip-server', sipServer.url] });
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  await waitFor(async () => (await phoneState(main))?.registered === true, 30000, "Ana's phone registered");

  // Configurações › Áudio: the headset, chosen by hand.
  await main.evaluate(() => document.querySelector('nav [data-nav-key="settings"]').click());
  await waitFor(
    () =>
      evaluateWithin(main, () => {
        const audio = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Áudio');
        audio?.click();
        return !!document.querySelector('[data-settings-section="audio"]');
      }),
    15000,
    'the audio settings',
  );
  const chosen = await waitFor(
    () =>
      evaluateWithin(main, (label) => {
        const section = document.querySelector('[data-settings-section="audio"]');
        const allow = [...section.querySelectorAll('button')].find((b) => b.textContent.includes('Permitir acesso ao microfone'));
        if (allow) {
          allow.click();
          return null;
        }
        const select = section.querySelector('select');
        const option = [...(select?.options ?? [])].find((o) => o.textContent === label);
        if (!option) return null;
        Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, option.value);
        select.dispatchEvent(new Event('change', { bubbles: true }));
        return option.value;
      }, HEADSET.label),
    15000,
    'the headset listed in the audio settings',
  );
  const stored = () => evaluateWithin(main, () => window.__qlmPhone?.store.getState().audioInputDevice ?? null);
  check('the headset is the chosen microphone', (await waitFor(async () => ((await stored()) === chosen ? true : null), 5000, 'the choice').catch(() => false)) === true, String(await stored()));
  await main.evaluate(() => document.querySelector('nav [data-nav-key="softphone"], nav a[href="/"]')?.click());

  caller = await openCaller(sipServer.url, { args: ['--autoplay-policy=no-user-gesture-required'] });
  await call(caller);
  await waitFor(async () => (await phoneState(main))?.callState === 'ringing', 15000, 'the call ringing');
  await press(
    main,
    { selector: '[data-testid="active-call-panel"] button', text: 'Atender' },
    async () => (await phoneState(main))?.callState === 'connected',
    'the call answered',
  );
  await waitFor(() => caller.page.evaluate(() => window.__confirmed === true), 20000, 'the call connected');

  const start = Date.now();
  const onHeadset = await listen(caller, HEADSET.hz, start, 4000);
  check('the far party hears the chosen headset', onHeadset.steady, brief(onHeadset.samples));

  // The headset is unplugged.
  const unplugged = Date.now();
  pactl('unload-module', headsetModule);
  headsetModule = null;
  // The switch takes about a second on a quiet machine; the fault is a call left on the dead microphone
  // (silence until the agent acts), so the bound stays far above what a busy two-core machine costs.
  const onBuiltIn = await listen(caller, BUILT_IN.hz, unplugged, 10000);
  check(
    'the far party hears the default microphone within 8 s of the headset going, and keeps hearing it',
    onBuiltIn.first !== null && onBuiltIn.first <= 8000 && onBuiltIn.steady,
    `first after ${onBuiltIn.first} ms; ${brief(onBuiltIn.samples)}`,
  );
  const replaced = await panelText(main, '[data-call-mic]');
  check(
    'the call panel says which microphone the call now uses',
    replaced === `Usando o microfone ${BUILT_IN.label} · ${HEADSET.label} foi desconectado`,
    String(replaced),
  );
  check('the call is still connected', (await phoneState(main))?.callState === 'connected');
  await savePicture(main, join(artifacts, 'host-mic-fallback-replaced.png'));

  // Every source gone.
  for (const m of before.modules) {
    pactl('unload-module', m.index);
    unloaded.push(m);
  }
  pactl('unload-module', builtInModule);
  builtInModule = null;
  const none = await waitFor(
    async () => ((await panelText(main, '[data-call-mic]'))?.startsWith('Nenhum microfone conectado') ? true : null),
    10000,
    'the panel saying there is no microphone',
  ).catch(() => false);
  check('with every source gone, the call panel says there is no microphone', none === true, String(await panelText(main, '[data-call-mic]')));
  const card = await panelText(main, '[role="alert"]');
  check('and the microphone warning shows in the call panel', /Nenhum microfone/.test(card ?? '') && /Quem está do outro lado não ouve você/.test(card ?? ''), String(card));
  await savePicture(main, join(artifacts, 'host-mic-fallback-none.png'));

  // The headset plugged in again: the chosen microphone again, and the call takes it up.
  const replugged = Date.now();
  headsetModule = loadSine(HEADSET);
  const back = await waitFor(async () => ((await stored()) === chosen ? true : null), 10000, 'the choice back').catch(() => false);
  check('the headset plugged in again is the chosen microphone again', back === true, String(await stored()));
  const onHeadsetAgain = await listen(caller, HEADSET.hz, replugged, 6000);
  check('the far party hears the headset again', onHeadsetAgain.first !== null && onHeadsetAgain.steady, brief(onHeadsetAgain.samples));
  const again = await panelText(main, '[data-call-mic]');
  check('the call panel names the headset', again === `Usando o microfone ${HEADSET.label} · ${BUILT_IN.label} foi desconectado`, String(again));
  await savePicture(main, join(artifacts, 'host-mic-fallback-back.png'));

  await caller.page.evaluate(() => window.__call.terminate());
  await waitFor(async () => (await phoneState(main))?.callState === 'idle', 15000, 'the call over');
  check('after the call the headset is still the chosen microphone', (await stored()) === chosen, String(await stored()));

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the microphone fallback run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(artifacts, 'host-mic-fallback-failed.png')).catch(() => undefined);
} finally {
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  // The app's own log lines ("audio_call_microphone_replaced" and the like) go with the host's output.
  const appLog = join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log');
  await host.stop('host-mic-fallback.log', {
    append: () => (existsSync(appLog) ? `\n---- quilmo.log\n${readFileSync(appLog, 'utf8')}` : ''),
  });
  await caller?.browser.close().catch(() => undefined);
  caller?.blank.server.close();
  await server?.stop(join(artifacts, 'host-mic-fallback-server.log'));
  stopSip(sipServer);
  // The audio server as it was for the runs that follow.
  for (const m of [headsetModule, builtInModule]) if (m) spawnSync('pactl', ['unload-module', m]);
  for (const m of unloaded) spawnSync('pactl', ['load-module', m.name, ...m.args.split(' ').filter(Boolean)]);
  spawnSync('pactl', ['set-default-source', before.defaultSource]);
}
finish();

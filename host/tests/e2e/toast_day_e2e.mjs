// A day's toasts in one host's life: a thousand toast windows opened and closed, each of whose pages must
// still have the host's channel, then a call toast with two messages arriving behind it, answered by a
// real pointer click (X server input, not a page event) where "Atender" is drawn. Runs the host on a
// private X display with a window manager, so the main window really is minimised.
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { processTree, threadHeaps } from "../../../scripts/lib/tree_pss.mjs";
import {
  anyPage,
  checker,
  freeDisplay,
  hostInstance,
  savePicture,
  sleep,
  startDesktop,
  waitFor,
} from "../../../scripts/lib/host_e2e.mjs";

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), "test-artifacts");
const { check, finish } = checker();
const run = promisify(execFile);

const TOASTS = Number(process.env.QLM_TOAST_DAY_COUNT ?? 1000);
// Opened together, as a burst of messages and the service's replacing of the oldest toast do.
const BATCH = 8;

const display = freeDisplay();
const host = hostInstance({
  binary,
  artifacts,
  name: "toast-day",
  env: { DISPLAY: display },
});
const xEnv = { ...process.env, DISPLAY: display, HOME: host.home };
const desktop = [];
let main;
let toast;
try {
  desktop.push(...(await startDesktop(display, xEnv)));
  const proc = host.start();
  main = await host.attach("main", anyPage, {
    until: () =>
      !!window.__qlmToast &&
      location.pathname === "/login" &&
      window.__qlmWire.replies.some(
        (r) => r.name === "plugin:window|unmaximize",
      ),
  });
  await main.plugin("window", "minimize", { label: "main" });
  await waitFor(
    async () => (await main.call("main_window_seen")).value === false,
    10000,
    "the main window to be out of sight",
  );

  /** The labels of the toast pages that told the main window they listen, among the events after `from`. */
  const readyFrom = (from) =>
    main.evaluate(
      (f) =>
        window.__qlmWire.events
          .slice(f)
          .filter((e) => e.event === "toast-ready")
          .map((e) => e.payload?.label),
      from,
    );
  const eventCount = () => main.evaluate(() => window.__qlmWire.events.length);

  let ready = 0;
  const missing = [];
  const probed = [];
  const started = Date.now();
  for (let first = 1; first <= TOASTS; first += BATCH) {
    const labels = [];
    for (let i = first; i < Math.min(first + BATCH, TOASTS + 1); i += 1)
      labels.push(`toast-day-${i}`);
    const from = await eventCount();
    const made = await Promise.all(
      labels.map((label) =>
        main.plugin("webview", "create_webview_window", {
          label,
          url: `/toast?title=Dia&body=${label}&persistent=1`,
          width: 340,
          height: 80,
          resizable: false,
          decorations: false,
          alwaysOnTop: true,
          skipTaskbar: true,
          visible: true,
          loadTimeout: 15000,
        }),
      ),
    );
    if (made.some((m) => !m.ok))
      throw new Error(
        `a toast window was refused: ${made.find((m) => !m.ok).error}`,
      );
    const heard = new Set();
    await waitFor(
      async () => {
        for (const l of await readyFrom(from)) heard.add(l);
        return labels.every((l) => heard.has(l));
      },
      15000,
      "the toast pages to listen",
    ).catch(() => undefined);
    for (const l of labels) {
      if (heard.has(l)) ready += 1;
      else missing.push(l);
    }
    // Every hundredth page is also asked itself whether the channel's script reached it.
    for (const label of labels.filter(
      (l) => Number(l.slice("toast-day-".length)) % 100 === 0,
    )) {
      const page = await host
        .attach(label, (u) => u.searchParams.get("body") === label)
        .catch(() => null);
      probed.push({
        label,
        channel: page
          ? await page.evaluate(
              () =>
                typeof window.QWebChannel === "function" &&
                !!window.qt?.webChannelTransport,
            )
          : "not found",
      });
      page?.close();
    }
    for (const label of labels)
      await main.plugin("window", "destroy", { label });
    // Past a couple of batches without their channel the host is broken for good: the rest would only wait.
    if (missing.length > 2 * BATCH) break;
    // The engine's pages of the windows just destroyed go before the next batch comes.
    await sleep(50);
  }
  const open = (await main.plugin("window", "get_all_windows")).value ?? [];
  console.log(
    `${ready + missing.length} toast windows in ${((Date.now() - started) / 1000).toFixed(0)} s`,
  );
  check(
    `every one of ${TOASTS} toast pages had the host's channel and told the main window it listens`,
    ready === TOASTS,
    `${ready} did${missing.length ? `; not: ${missing.slice(0, 5).join(" ")}${missing.length > 5 ? " …" : ""}` : ""}`,
  );
  check(
    "every hundredth toast page finds the channel script and its transport",
    probed.length === Math.floor(TOASTS / 100) &&
      probed.every((p) => p.channel === true),
    JSON.stringify(probed.filter((p) => p.channel !== true)),
  );
  check(
    "the destroyed toast windows are gone from the host",
    !open.some((l) => l.startsWith("toast-day-")),
    JSON.stringify(open),
  );
  // glibc gives every thread of the engine's processes an allocator heap of its own and keeps what each
  // freed: after a day's pages the renderer held several times what it used. The host limits them.
  const heaps = processTree(proc.child.pid)
    .slice(1)
    .map((pid) => ({ pid, heaps: threadHeaps(pid) }));
  check(
    "after the day's toasts no engine process keeps more than four thread heaps",
    heaps.length > 0 && heaps.every((h) => h.heaps <= 4),
    JSON.stringify(heaps),
  );

  // The call rings, then two customers write 0.7 s apart: the message toasts open, and "Atender" can
  // still be pressed.
  await main.evaluate(() => {
    window.__e2eRinging = true;
    return window.__qlmToast
      .showToastWindow({
        title: "Chamada Recebida",
        body: "Ana — 100",
        type: "call",
        stillWanted: () => window.__e2eRinging,
      })
      .then(() => true);
  });
  toast = await host.attach(
    "toast-call",
    (u) =>
      u.pathname === "/toast" && u.searchParams.get("body") === "Ana — 100",
    {
      until: () => !!document.querySelector('button[title="Atender"]'),
    },
  );
  await waitFor(
    async () =>
      (await main.plugin("window", "is_visible", { label: "toast-call" }))
        .value === true,
    10000,
    "the call toast to show",
  );
  for (const [i, body] of ["Oi, preciso de ajuda", "Alguém aí?"].entries()) {
    if (i) await sleep(700);
    await main.evaluate(
      ([b, k]) =>
        window.__qlmToast
          .showToastWindow({
            title: `Cliente ${k} — Mensagem`,
            body: b,
            key: `chat:${k}`,
          })
          .then(() => true),
      [body, i],
    );
  }
  const messageLabels = async () =>
    ((await main.plugin("window", "get_all_windows")).value ?? []).filter(
      (l) => l.startsWith("toast-") && l !== "toast-call",
    );
  await waitFor(
    async () => {
      const ls = await messageLabels();
      if (ls.length < 2) return false;
      for (const label of ls)
        if (
          (await main.plugin("window", "is_visible", { label })).value !== true
        )
          return false;
      return true;
    },
    10000,
    "both message toasts to show",
  );
  await savePicture(toast, join(artifacts, "host-toast-day-call.png"));

  const at = (
    await main.plugin("window", "outer_position", { label: "toast-call" })
  ).value;
  const inside = await toast.evaluate(() => {
    const r = document
      .querySelector('button[title="Atender"]')
      .getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const from = await eventCount();
  const x = Math.round(at.x + inside.x);
  const y = Math.round(at.y + inside.y);
  await run(
    "xdotool",
    ["mousemove", "--sync", String(x), String(y), "click", "1"],
    { env: xEnv },
  );
  const answered = await waitFor(
    async () =>
      (await main.evaluate(
        (f) =>
          window.__qlmWire.events
            .slice(f)
            .some((e) => e.event === "toast-answer"),
        from,
      )) === true,
    5000,
    "the answer",
  ).then(
    () => true,
    () => false,
  );
  check(
    'a real pointer click where "Atender" is drawn answers the call, with two message toasts open',
    answered,
    `clicked at ${x},${y}`,
  );
  check(
    "no page of the host logged that it found no channel",
    !proc.output().includes("host_channel_missing"),
  );
  check(
    "the message toasts are still open beside the call toast",
    (await messageLabels()).length === 2,
    JSON.stringify(await messageLabels()),
  );
} catch (e) {
  if (toast)
    await savePicture(toast, join(artifacts, "host-toast-day-failed.png"));
  check("toast day run", false, e.stack ?? e.message);
} finally {
  main?.close();
  toast?.close();
  await host.stop("host-toast-day.log");
  for (const p of desktop.reverse()) await p.end();
}

finish();

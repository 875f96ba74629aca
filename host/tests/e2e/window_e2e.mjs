// The header's window buttons against the real main window: minimise, maximise and restore act on the
// window, and the restore icon follows a maximise and a restore made by the window manager, not by the
// buttons. Runs the host on a private X display with a window manager (openbox, driven with wmctrl),
// signed in to the stand-in contact-centre server that this script starts.
import { execFile } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  anyPage,
  checker,
  hostInstance,
  freeDisplay,
  startDesktop,
  launch,
  waitFor,
} from "../../../scripts/lib/host_e2e.mjs";
import { createDevServer } from "../../../devserver/src/app.mjs";

const run = promisify(execFile);
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), "test-artifacts");
const { check, finish } = checker();

// A display of our own, so the window manager changes nothing for the other end-to-end runs.
const display = freeDisplay();
const host = hostInstance({
  binary,
  artifacts,
  name: "window",
  env: { DISPLAY: display },
});
const xEnv = { ...process.env, DISPLAY: display, HOME: host.home };
const wm = (...args) => run("wmctrl", args, { env: xEnv });

let first;
let page;
let server;
const desktop = [];
try {
  desktop.push(...(await startDesktop(display, xEnv)));

  server = createDevServer({ port: 0, quiet: true });
  const dev = await server.start();

  first = host.start();
  page = await host.attach("main", anyPage);

  // Signed in as after a restart: the stored session record, then a reload.
  const login = await (
    await fetch(`${dev.url}/api/v1/auth/login`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        email: "ana.souza@demo.quilmo.test",
        password: "Quilmo@2024",
        client_type: "desktop",
      }),
    })
  ).json();
  const record = {
    state: {
      apiBaseUrl: dev.url,
      accessToken: login.data.token,
      userName: login.data.identity.display_name,
      userEmail: "ana.souza@demo.quilmo.test",
      sipExtension: "1001",
      features: [
        "softphone",
        "call_history",
        "voicemail",
        "contacts",
        "settings",
      ],
      tenantFeatures: [],
      coordinationWS: dev.hubUrl,
    },
    version: 2,
  };
  await page.evaluate(
    (text) => localStorage.setItem("qev-uc-auth", text),
    JSON.stringify(record),
  );
  await page.send("Page.reload");
  await waitFor(
    () =>
      page.evaluate(
        () =>
          !!document.querySelector(
            '[data-testid="session-shell"] button[aria-label="Maximizar"]',
          ),
      ),
    20000,
    "the signed-in shell",
  );

  const hostCall = (op) =>
    page.evaluate(
      (o) => window.__qlmHost.pluginCall("window", o, { label: "main" }),
      op,
    );
  const maxLabel = () =>
    page.evaluate(
      () =>
        document
          .querySelector(
            'button[aria-label="Maximizar"], button[aria-label="Restaurar"]',
          )
          ?.getAttribute("aria-label") ?? null,
    );
  const viewWidth = () => page.evaluate(() => window.innerWidth);
  // A real press: the pointer goes down and up over the button, as a user's would.
  const press = async (label) => {
    const box = await page.evaluate((l) => {
      const r = document
        .querySelector(`button[aria-label="${l}"]`)
        ?.getBoundingClientRect();
      return r ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
    }, label);
    if (!box) throw new Error(`no button ${label}`);
    for (const type of ["mouseMoved", "mousePressed", "mouseReleased"]) {
      await page.send("Input.dispatchMouseEvent", {
        type,
        x: box.x,
        y: box.y,
        button: "left",
        clickCount: 1,
      });
    }
  };
  const settle = (fn, what) =>
    waitFor(fn, 10000, what).then(
      () => true,
      () => false,
    );

  const normalWidth = await viewWidth();
  check(
    "the window starts restored",
    (await hostCall("is_maximized")) === false &&
      (await maxLabel()) === "Maximizar",
  );

  await press("Maximizar");
  check(
    "Maximizar maximises the window",
    await settle(
      async () =>
        (await hostCall("is_maximized")) && (await viewWidth()) > normalWidth,
      "a maximised window",
    ),
    `width ${normalWidth} -> ${await viewWidth()}`,
  );
  check(
    "the button then reads Restaurar",
    await settle(async () => (await maxLabel()) === "Restaurar", "Restaurar"),
  );
  writeFileSync(
    join(artifacts, "window-maximised.png"),
    await page.screenshot(),
  );

  await press("Restaurar");
  check(
    "Restaurar restores the window",
    await settle(
      async () =>
        !(await hostCall("is_maximized")) &&
        (await viewWidth()) === normalWidth,
      "a restored window",
    ),
    `width ${await viewWidth()}`,
  );
  check(
    "the button then reads Maximizar",
    await settle(async () => (await maxLabel()) === "Maximizar", "Maximizar"),
  );

  // The window manager maximises and restores it; only the page's resize tells the header.
  const { stdout } = await wm("-lp");
  const line = stdout
    .split("\n")
    .find((l) => l.split(/\s+/)[2] === String(first.child.pid));
  check("the window manager knows the main window", !!line, stdout.trim());
  if (line) {
    const id = line.split(/\s+/)[0];
    await wm("-i", "-r", id, "-b", "add,maximized_vert,maximized_horz");
    check(
      "a maximise by the window manager shows Restaurar",
      await settle(
        async () => (await maxLabel()) === "Restaurar",
        "Restaurar after the window manager's maximise",
      ),
      `host says maximised: ${await hostCall("is_maximized")}`,
    );
    await wm("-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz");
    check(
      "a restore by the window manager shows Maximizar",
      await settle(
        async () => (await maxLabel()) === "Maximizar",
        "Maximizar after the window manager's restore",
      ),
    );
  }

  await press("Minimizar");
  check(
    "Minimizar minimises the window",
    await settle(() => hostCall("is_minimized"), "a minimised window"),
  );
  await hostCall("unminimize");
  check(
    "the window comes back",
    await settle(
      async () => !(await hostCall("is_minimized")),
      "an unminimised window",
    ),
  );

  check(
    "no console error in the page",
    page.consoleErrors.length === 0,
    page.consoleErrors.join(" | "),
  );
} catch (e) {
  check("window end-to-end run", false, e.message);
  if (first) console.log(first.output());
} finally {
  page?.close();
  await host.stop("window-e2e.log");
  for (const proc of desktop.reverse()) await proc.end();
  await server?.close();
}
finish();

// The dashboards' presentation mode against the real main window: "Tela cheia" makes the window full
// screen and Escape gives it back. Runs the host on a private X display with a window manager, signed in as
// the supervisor to the stand-in contact-centre server that this script starts.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  anyPage,
  checker,
  hostInstance,
  freeDisplay,
  startDesktop,
  launch,
  waitFor,
} from "../../../scripts/lib/host_e2e.mjs";
import { standInOverTls } from "../../../scripts/lib/stand_in_tls.mjs";

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), "test-artifacts");
const { check, finish } = checker();

// A display of our own, so the window manager changes nothing for the other end-to-end runs.
const display = freeDisplay();
const host = hostInstance({
  binary,
  artifacts,
  name: "presentation",
  env: {
    DISPLAY: display,
    // The stand-in's certificate is made up for this run.
    QTWEBENGINE_CHROMIUM_FLAGS:
      `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ""} --ignore-certificate-errors`.trim(),
  },
});
const xEnv = { ...process.env, DISPLAY: display, HOME: host.home };

let first;
let page;
let server;
const desktop = [];
try {
  desktop.push(...(await startDesktop(display, xEnv)));

  server = await standInOverTls({ args: ["--quiet"] });
  const secure = server.url;

  first = host.start();
  page = await host.attach("main", anyPage);

  // Signed in as after a restart: the stored session record, then a reload.
  const login = await server.json("/api/v1/auth/login", {
    method: "POST",
    body: {
      email: "carlos.pereira@demo.quilmo.test",
      password: "Quilmo@2024",
      client_type: "desktop",
    },
  });
  const record = {
    state: {
      apiBaseUrl: secure,
      accessToken: login.data.token,
      userName: login.data.identity.display_name,
      userEmail: "carlos.pereira@demo.quilmo.test",
      sipExtension: "",
      features: ["call_history", "contacts", "supervisor", "settings"],
      tenantFeatures: [],
      coordinationWS: `${secure.replace("https", "wss")}/ws`,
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
        () => !!document.querySelector('[data-testid="session-shell"]'),
      ),
    20000,
    "the signed-in shell",
  );
  // The router goes to the dashboards the way its own links do.
  await page.evaluate(() => {
    history.pushState(null, "", "/supervisor/dashboard");
    dispatchEvent(new PopStateEvent("popstate", { state: null }));
  });
  await waitFor(
    () =>
      page.evaluate(
        () =>
          !!document.querySelector(
            '[data-testid="session-shell"] [role="tablist"][aria-label="Dashboards"]',
          ),
      ),
    20000,
    "the dashboards page",
  );

  const hostCall = (op) =>
    page.evaluate(
      (o) => window.__qlmHost.pluginCall("window", o, { label: "main" }),
      op,
    );
  const viewWidth = () => page.evaluate(() => window.innerWidth);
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
  const barShown = () =>
    page.evaluate(
      () => !!document.querySelector('[data-testid="presentation-bar"]'),
    );

  const normalWidth = await viewWidth();
  check(
    "the window starts out of full screen",
    (await hostCall("is_fullscreen")) === false,
  );

  await press("Tela cheia");
  check(
    "Tela cheia makes the window full screen",
    await settle(
      async () =>
        (await hostCall("is_fullscreen")) && (await viewWidth()) > normalWidth,
      "a full-screen window",
    ),
    `width ${normalWidth} -> ${await viewWidth()}`,
  );
  check("the presentation bar shows", await barShown());
  writeFileSync(
    join(artifacts, "presentation-fullscreen.png"),
    await page.screenshot(),
  );

  for (const type of ["keyDown", "keyUp"]) {
    await page.send("Input.dispatchKeyEvent", {
      type,
      key: "Escape",
      code: "Escape",
      windowsVirtualKeyCode: 27,
    });
  }
  check(
    "Escape gives the window back",
    await settle(
      async () =>
        !(await hostCall("is_fullscreen")) &&
        (await viewWidth()) === normalWidth,
      "a window out of full screen",
    ),
    `width ${await viewWidth()}`,
  );
  check("the presentation bar is gone", !(await barShown()));

  check(
    "no console error in the page",
    page.consoleErrors.length === 0,
    page.consoleErrors.join(" | "),
  );
} catch (e) {
  check("presentation end-to-end run", false, e.message);
  if (first) console.log(first.output());
} finally {
  page?.close();
  await host.stop("presentation-e2e.log");
  for (const proc of desktop.reverse()) await proc.end();
  await server?.stop();
}
finish();

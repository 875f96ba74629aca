// The remembered password and the refresh token through the real host and the real Secret Service: they
// round-trip through the credential operations, survive a restart, are refused to other windows, and never
// reach a file in the clear (local storage on disk, the log file, anything else under the home folder).
// Needs a session bus with an unlocked Secret Service and a display, as the test script provides.
import { randomBytes } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import {
  checker,
  exitFromPage,
  hostInstance,
  waitFor,
} from "../../../scripts/lib/host_e2e.mjs";

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), "test-artifacts");
const host = hostInstance({ binary, artifacts, name: "credentials" });
const { check, finish } = checker();

async function openMain() {
  const page = await host.attach(
    "main",
    (url) => !url.search.includes("qlm-cred-toast"),
    { until: () => !!window.__qlmSession },
  );
  await page.evaluate(() => window.__qlmSession.secretsLoaded());
  return page;
}

const credential = (page, op, args) => page.plugin("credentials", op, args);

/** Files under `dir` whose bytes contain any of `needles`. */
function filesContaining(dir, needles) {
  const hits = [];
  const walk = (d) => {
    for (const entry of readdirSync(d, { withFileTypes: true })) {
      const path = join(d, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile()) {
        const bytes = readFileSync(path);
        for (const n of needles)
          if (bytes.includes(n)) hits.push(`${path} has ${n.slice(0, 6)}…`);
      }
    }
  };
  walk(dir);
  return hits;
}

function filesUnder(dir) {
  try {
    return readdirSync(dir).filter((n) => statSync(join(dir, n)).isFile());
  } catch {
    return [];
  }
}

const password = `pw-${randomBytes(9).toString("hex")}`;
const refreshToken = `rt-${randomBytes(24).toString("hex")}`;
const b64url = (o) => Buffer.from(JSON.stringify(o)).toString("base64url");
const accessToken = `${b64url({ alg: "HS256" })}.${b64url({ sub: "e2e", exp: 4102444800 })}.${randomBytes(16).toString("base64url")}`;
const server = "https://pbx.example.invalid";

let running = host.start();
let page;
try {
  page = await openMain();

  // The operations themselves, in the main window.
  const probe = `probe-${randomBytes(6).toString("hex")}`;
  check(
    "set answers null",
    (await credential(page, "set", { name: "e2e-probe", value: probe }))
      .value === null,
  );
  const read = await credential(page, "get", { name: "e2e-probe" });
  check(
    "get returns what was set",
    read.ok && read.value === probe,
    JSON.stringify(read),
  );
  check(
    "delete succeeds",
    (await credential(page, "delete", { name: "e2e-probe" })).ok,
  );
  check(
    "get after delete is null",
    (await credential(page, "get", { name: "e2e-probe" })).value === null,
  );

  // Another window is refused, whatever it asks for.
  await page.evaluate(() =>
    window.__qlmHost.pluginCall("webview", "create_webview_window", {
      label: "toast-e2e",
      url: "/?qlm-cred-toast",
      width: 320,
      height: 120,
      focus: false,
    }),
  );
  const toast = await host.attach("toast", "/?qlm-cred-toast");
  const refused = await credential(toast, "get", { name: "saved-password" });
  check(
    "a toast window is refused the credential store",
    !refused.ok && /not allowed/.test(refused.error),
    JSON.stringify(refused),
  );
  toast.close();

  // A session with a remembered password, as a sign-in leaves it.
  await page.evaluate(
    ([s, a, r, p]) => {
      const st = window.__qlmSession.store.getState();
      st.setApiBaseUrl(s);
      st.setTokens(a, r);
      st.setUserInfo("E2E", "e2e@example.com");
      st.setRememberPassword(true, "e2e@example.com", p, s);
      st.setAutoLogin(true);
    },
    [server, accessToken, refreshToken, password],
  );
  await waitFor(
    async () =>
      (await credential(page, "get", { name: "refresh-token" })).value ===
      refreshToken,
    10000,
    "the refresh token in the protected store",
  );
  const stored = await page.evaluate(() => localStorage.getItem("qev-uc-auth"));
  check(
    "the record in local storage holds the session",
    stored?.includes(accessToken) === true,
  );
  check(
    "the record in local storage holds neither the password nor the refresh token",
    !stored?.includes(password) && !stored?.includes(refreshToken),
  );

  check("the host quits with 0", (await exitFromPage(running, page)) === 0);
  page = null;

  const logs = filesUnder(
    join(host.env.XDG_DATA_HOME, "com.quilmo.desktop", "logs"),
  );
  check("the host wrote its log file", logs.length > 0, logs.join(", "));
  const leaks = filesContaining(host.home, [password, refreshToken]);
  check(
    "no file under the home folder holds the password or the refresh token in the clear",
    leaks.length === 0,
    leaks.join("; "),
  );

  // The next start reads both back from the protected store.
  running = host.start();
  page = await openMain();
  const restored = await page.evaluate(() => {
    const s = window.__qlmSession.store.getState();
    return {
      accessToken: s.accessToken,
      refreshToken: s.refreshToken,
      savedPassword: s.savedPassword,
      autoLogin: s.autoLogin,
    };
  });
  check("the session survives a restart", restored.accessToken === accessToken);
  check(
    "the refresh token comes back from the protected store",
    restored.refreshToken === refreshToken,
  );
  check(
    "the remembered password comes back from the protected store",
    restored.savedPassword === password,
  );

  // Forgetting the sign-in empties the protected store.
  await page.evaluate(() => {
    const st = window.__qlmSession.store.getState();
    st.logout("settings_button");
    st.setRememberPassword(false);
  });
  await waitFor(
    async () =>
      (await credential(page, "get", { name: "refresh-token" })).value ===
        null &&
      (await credential(page, "get", { name: "saved-password" })).value ===
        null,
    10000,
    "the entries to go",
  ).then(
    () => check("sign-out and forgetting delete both entries", true),
    (e) =>
      check("sign-out and forgetting delete both entries", false, e.message),
  );
  await exitFromPage(running, page);
  page = null;
} catch (e) {
  check("credential end-to-end run", false, e.message);
  console.log(running.output());
} finally {
  page?.close();
  await host.stop("host-credentials.log", { every: true });
}
finish();

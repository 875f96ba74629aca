// An offer that brings the minimised main window forward while message toasts are open: the page keeps
// answering a probe over the DevTools port throughout, and the accept clicked in the card reaches the
// stand-in at once. Signed in as the agent, on a private X display with a window manager.
import { join } from "node:path";
import {
  checker,
  freeDisplay,
  sleep,
  startDesktop,
  waitFor,
} from "../../../scripts/lib/host_e2e.mjs";
import { go, signedInHost } from "../../../scripts/lib/signed_in_host.mjs";

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), "test-artifacts");
const { check, finish } = checker();

const display = freeDisplay();
process.env.DISPLAY = display;
const desktop = await startDesktop(display, process.env);
let run;
try {
  run = await signedInHost({ binary, artifacts, name: "offer-forward" });
  const { page, control, as, server } = run;
  const seen = async () => (await page.call("main_window_seen")).value === true;
  const messageToasts = async () =>
    ((await page.plugin("window", "get_all_windows")).value ?? []).filter(
      (l) => l.startsWith("toast-") && l !== "toast-call",
    );

  // The agent's day goes on in the chat: its conversations are loaded, so a colleague's message raises a toast.
  await go(page, "/chat");
  await waitFor(
    () =>
      page.evaluate(() => !!document.querySelector("[data-conversation-id]")),
    20000,
    "the conversation list",
  ).catch(() => undefined);
  await sleep(1000);

  for (let round = 1; round <= 2; round += 1) {
    await page.plugin("window", "minimize", { label: "main" });
    await waitFor(
      async () => !(await seen()),
      10000,
      "the main window to be out of sight",
    );

    // Three colleagues write: three message toasts.
    const list = (
      await control("/messaging/as", {
        email: "ana.souza@demo.quilmo.test",
        method: "GET",
        path: "/api/v1/portal/chat/conversations",
      })
    ).body.data;
    const writers = [
      ["carlos.pereira@demo.quilmo.test", "Carlos Pereira"],
      ["beatriz.lima@demo.quilmo.test", "Beatriz Lima"],
      ["paulo.mendes@demo.quilmo.test", "Paulo Mendes"],
    ];
    for (const [email, name] of writers) {
      const conv = list.find((c) => c.name === name);
      await as(email, "POST", `/conversations/${conv.id}/messages`, {
        content: `Rodada ${round}: ${name} escreveu`,
      });
    }
    // And a customer: one more than the toasts shown at once, so the newest three are open.
    await control("/messaging/customer", {
      conversation_id: list.find((c) => c.name === "Mariana Gomes").id,
      text: `Rodada ${round}: a cliente escreveu`,
    });
    await waitFor(
      async () => (await messageToasts()).length === 3,
      20000,
      "three message toasts",
    ).catch(() => undefined);
    check(
      `round ${round}: three message toasts are open over the minimised window`,
      (await messageToasts()).length === 3,
      JSON.stringify(await messageToasts()),
    );
    // The probe: the page's answer to a trivial evaluation over the DevTools port, every 50 ms. Its
    // longest answer over the three seconds before the offer is what this machine's load alone costs.
    let probing = true;
    let longest = 0;
    let longestAt = 0;
    let t0 = Date.now();
    const probe = (async () => {
      while (probing) {
        const sent = Date.now();
        await page.evaluate(() => 1);
        const took = Date.now() - sent;
        if (took > longest) [longest, longestAt] = [took, sent - t0];
        await sleep(50);
      }
    })();
    await sleep(3000);
    const before = longest;
    [longest, longestAt, t0] = [0, 0, Date.now()];

    const offered = await control("/messaging/customer", {
      phone: `55119888800${round}`,
      name: `Renata Alves ${round}`,
      text: "Preciso de ajuda com meu pedido",
      offer_to: "all",
    });
    const broughtForward = await waitFor(
      seen,
      10000,
      "the offer to bring the window forward",
    ).then(
      () => true,
      () => false,
    );
    check(
      `round ${round}: the offer brings the main window forward`,
      broughtForward,
    );
    const card = `[aria-label="Oferta de Renata Alves ${round}"]`;
    await waitFor(
      () => page.evaluate((s) => !!document.querySelector(s), card),
      10000,
      "the offer card",
    );
    await sleep(1500);
    const clicked = Date.now();
    await page.evaluate((s) => {
      const accept = [
        ...document.querySelector(s).querySelectorAll("button"),
      ].find((b) => b.textContent.trim() === "Aceitar");
      accept.click();
    }, card);
    const sessionState = async () =>
      (
        await server.json("/__control/messaging/state", { method: "GET" })
      )?.data?.sessions?.find((s) => s.id === offered.session_id)?.status;
    let reached = Infinity;
    await waitFor(
      async () => {
        if ((await sessionState()) === "offered") return false;
        reached = Date.now() - clicked;
        return true;
      },
      10000,
      "the accept at the stand-in",
    ).catch(() => undefined);
    await sleep(4000);
    probing = false;
    await probe;
    // Within 200 ms, or on a machine busy with other work within a few times what the same probe took
    // there before the offer: the window coming forward must add no pause of its own.
    check(
      `round ${round}: the page answered the probe within 200 ms throughout`,
      longest <= Math.max(200, 3 * before),
      `longest ${longest} ms, ${longestAt} ms after the offer; before it ${before} ms`,
    );
    check(
      `round ${round}: the accept reaches the stand-in within a second of the click`,
      reached <= 1000,
      `${reached} ms`,
    );
  }
} catch (e) {
  check("offer forward run", false, e.stack ?? e.message);
} finally {
  await run?.stop();
  for (const p of desktop.reverse()) await p.end();
}
finish();

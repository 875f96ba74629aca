// An offer that brings the minimised main window forward while message toasts are open: the page keeps
// answering a probe over the DevTools port throughout, and the accept clicked in the card reaches the
// stand-in at once. Signed in as the agent, on a private X display with a window manager.
import { join } from "node:path";
import {
  checker,
  freeDisplay,
  pressOnce,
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
  );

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
    // Judged on one reading: the four toasts come and the oldest goes one by one.
    let toasts = [];
    await waitFor(
      async () => (toasts = await messageToasts()).length === 3,
      60000,
      "three message toasts",
    ).catch(() => undefined);
    check(
      `round ${round}: three message toasts are open over the minimised window`,
      toasts.length === 3,
      JSON.stringify(toasts),
    );
    // The probe: the page's answer to a trivial evaluation over the DevTools port, every 50 ms, from the
    // offer until the accept has been seen through.
    let probing = true;
    let longest = 0;
    let longestAt = 0;
    const t0 = Date.now();
    const probe = (async () => {
      while (probing) {
        const sent = Date.now();
        await page.evaluate(() => 1);
        const took = Date.now() - sent;
        if (took > longest) [longest, longestAt] = [took, sent - t0];
        await sleep(50);
      }
    })();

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
    // Pressed once it is drawn and uncovered (the card slides in); one press, so the accept's way to
    // the stand-in is timed from it.
    let clicked = null;
    let unpressed = "";
    try {
      clicked = await pressOnce(
        page,
        { selector: `${card} button`, text: "Aceitar", exact: true },
        "the offer card's accept",
      );
    } catch (e) {
      unpressed = e.message;
    }
    const sessionState = async () =>
      (
        await server.json("/__control/messaging/state", { method: "GET" })
      )?.data?.sessions?.find((s) => s.id === offered.session_id)?.status;
    let reached = Infinity;
    if (clicked !== null)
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
    // The window coming forward once held the page for whole seconds (1 to 9 s); a busy two-core
    // machine costs a few hundred milliseconds at most. The fine figure is the benchmarks' business.
    check(
      `round ${round}: the page answered the probe within 1 s throughout`,
      longest <= 1000,
      `longest ${longest} ms, ${longestAt} ms after the offer`,
    );
    check(
      `round ${round}: the accept reaches the stand-in within a second of the click`,
      reached <= 1000,
      clicked === null ? unpressed : `${reached} ms`,
    );
  }
} catch (e) {
  check("offer forward run", false, e.stack ?? e.message);
} finally {
  await run?.stop();
  for (const p of desktop.reverse()) await p.end();
}
finish();

// The SIP server of sip/ accepts the accounts that the stand-in server hands out, over ws://.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import WebSocket from "ws";
import { sipAccounts } from "./src/seed.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const haveKamailio =
  spawnSync("sh", ["-c", "command -v kamailio"]).status === 0;
// Apart from the browser runs' SIP server (28080 unless QLM_SIP_WS_PORT moves it), so both may run at once.
const WS_PORT = Number(process.env.QLM_SIP_TEST_WS_PORT ?? 27080);
const DOMAIN = "127.0.0.1";

const md5 = (s) => createHash("md5").update(s).digest("hex");
const rand = () => randomBytes(6).toString("hex");

function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const sock = connect(port, "127.0.0.1");
      sock.once("connect", () => {
        sock.destroy();
        resolve();
      });
      sock.once("error", () => {
        sock.destroy();
        if (Date.now() > deadline)
          reject(new Error(`port ${port} never opened`));
        else setTimeout(attempt, 100);
      });
    };
    attempt();
  });
}

/** A bare SIP-over-WebSocket user agent: enough to register and exchange a MESSAGE. */
class WsAgent {
  constructor(account) {
    this.account = account;
    this.inbox = [];
    this.waiters = [];
    this.callId = rand();
    this.cseq = 0;
    this.host = `${rand()}.invalid`;
  }

  open() {
    this.ws = new WebSocket(`ws://127.0.0.1:${WS_PORT}`, ["sip"]);
    this.ws.on("message", (raw) => {
      this.inbox.push(raw.toString());
      for (const w of [...this.waiters]) w();
    });
    return new Promise((resolve, reject) => {
      this.ws.once("open", resolve);
      this.ws.once("error", reject);
    });
  }

  next(predicate, timeoutMs = 3000) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const i = this.inbox.findIndex(predicate);
        if (i < 0) return;
        const [msg] = this.inbox.splice(i, 1);
        this.waiters.splice(this.waiters.indexOf(check), 1);
        clearTimeout(timer);
        resolve(msg);
      };
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(check), 1);
        reject(new Error("no SIP message arrived"));
      }, timeoutMs);
      this.waiters.push(check);
      check();
    });
  }

  request(method, uri, { to, extra = [], body = "", auth } = {}) {
    this.cseq += 1;
    const { username } = this.account;
    const lines = [
      `${method} ${uri} SIP/2.0`,
      `Via: SIP/2.0/WS ${this.host};branch=z9hG4bK${rand()};rport`,
      "Max-Forwards: 70",
      `To: <${to ?? `sip:${username}@${DOMAIN}`}>`,
      `From: <sip:${username}@${DOMAIN}>;tag=${rand()}`,
      `Call-ID: ${this.callId}-${method}`,
      `CSeq: ${this.cseq} ${method}`,
      ...extra,
      ...(auth ? [auth] : []),
      `Content-Length: ${Buffer.byteLength(body)}`,
      "",
      body,
    ];
    this.ws.send(lines.join("\r\n"));
    return this.next(
      (m) =>
        m.startsWith("SIP/2.0") && m.includes(`CSeq: ${this.cseq} ${method}`),
    );
  }

  /** Sends a request, answering one digest challenge with `password`. */
  async authed(method, uri, options, password = this.account.password) {
    const first = await this.request(method, uri, options);
    const status = Number(first.split(" ")[1]);
    if (status !== 401 && status !== 407) return first;
    const header = first
      .split("\r\n")
      .find((l) => /^(WWW|Proxy)-Authenticate:/i.test(l));
    const param = (name) => new RegExp(`${name}="([^"]*)"`).exec(header)?.[1];
    const realm = param("realm");
    const nonce = param("nonce");
    const cnonce = rand();
    const nc = "00000001";
    const ha1 = md5(`${this.account.username}:${realm}:${password}`);
    const ha2 = md5(`${method}:${uri}`);
    const response = md5(`${ha1}:${nonce}:${nc}:${cnonce}:auth:${ha2}`);
    const name = status === 401 ? "Authorization" : "Proxy-Authorization";
    const auth = `${name}: Digest username="${this.account.username}", realm="${realm}", nonce="${nonce}", uri="${uri}", response="${response}", algorithm=MD5, cnonce="${cnonce}", nc=${nc}, qop=auth`;
    return this.request(method, uri, { ...options, auth });
  }

  register(password) {
    return this.authed(
      "REGISTER",
      `sip:${DOMAIN}`,
      {
        extra: [
          `Contact: <sip:${this.account.username}@${this.host};transport=ws>;expires=300`,
          "Expires: 300",
        ],
      },
      password,
    );
  }

  close() {
    this.ws?.close();
  }
}

const statusOf = (msg) => Number(msg.split(" ")[1]);

describe(
  "SIP server",
  { skip: haveKamailio ? false : "kamailio is not installed" },
  () => {
    let proc;
    let runtime;

    before(async () => {
      runtime = mkdtempSync(join(tmpdir(), "quilmo-sip-"));
      proc = spawn("bash", [join(root, "sip", "start.sh")], {
        env: {
          ...process.env,
          SIP_RUNTIME_DIR: runtime,
          SIP_PORT: String(WS_PORT - 3020),
          SIP_WS_PORT: String(WS_PORT),
          SIP_WSS_PORT: String(WS_PORT + 363),
        },
        stdio: ["ignore", "ignore", "pipe"],
      });
      let stderr = "";
      proc.stderr.on("data", (d) => {
        stderr += d;
      });
      await waitForPort(WS_PORT, 10_000).catch((err) => {
        throw new Error(`${err.message}\n${stderr}`);
      });
    });

    after(() => {
      proc?.kill("SIGTERM");
      rmSync(runtime, { recursive: true, force: true });
    });

    test("every seeded account registers with its password; a wrong password does not", async () => {
      for (const account of sipAccounts()) {
        const agent = new WsAgent(account);
        await agent.open();
        assert.equal(statusOf(await agent.register()), 200, account.username);
        agent.close();
      }
      const intruder = new WsAgent(sipAccounts()[0]);
      await intruder.open();
      assert.equal(statusOf(await intruder.register("wrong-password")), 401);
      intruder.close();
    });

    test("a request from one registered WebSocket user reaches another", async () => {
      const [ana, , , , , , line] = sipAccounts();
      const callee = new WsAgent(ana);
      const caller = new WsAgent(line);
      await Promise.all([callee.open(), caller.open()]);
      assert.equal(statusOf(await callee.register()), 200);
      assert.equal(statusOf(await caller.register()), 200);

      const delivered = callee.next((m) => m.startsWith("MESSAGE "));
      const answerPromise = caller.authed(
        "MESSAGE",
        `sip:${ana.username}@${DOMAIN}`,
        {
          to: `sip:${ana.username}@${DOMAIN}`,
          extra: ["Content-Type: text/plain"],
          body: "Olá",
        },
      );
      const msg = await delivered;
      assert.match(msg, /\r\n\r\nOlá$/);
      // The callee answers; the answer travels back to the caller over its own socket.
      const head = msg.split("\r\n\r\n")[0].split("\r\n");
      const keep = head.filter((l) => /^(Via|From|To|Call-ID|CSeq):/i.test(l));
      callee.ws.send(
        ["SIP/2.0 200 OK", ...keep, "Content-Length: 0", "", ""].join("\r\n"),
      );
      assert.equal(statusOf(await answerPromise), 200);
      callee.close();
      caller.close();
    });
  },
);

// A bare SIP-over-WebSocket phone for the tests: registers, places a call (with the digest challenge of the
// proxy), rings, answers, refuses, cancels and hangs up, following the route set of the dialog.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { connect } from 'node:net';
import { createSocket } from 'node:dgram';
import WebSocket from 'ws';

const md5 = (s) => createHash('md5').update(s).digest('hex');
const rand = () => randomBytes(6).toString('hex');
export const DOMAIN = '127.0.0.1';

export function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const sock = connect(port, '127.0.0.1');
      sock.once('connect', () => {
        sock.destroy();
        resolve();
      });
      sock.once('error', () => {
        sock.destroy();
        if (Date.now() > deadline) reject(new Error(`port ${port} never opened`));
        else setTimeout(attempt, 100);
      });
    };
    attempt();
  });
}

/** Starts sip/start.sh on `wsPort` with the given extra environment; resolves with the child process. */
export async function startSipServer(root, runtime, wsPort, env = {}) {
  const proc = spawn('bash', [`${root}/sip/start.sh`], {
    env: {
      ...process.env,
      SIP_RUNTIME_DIR: runtime,
      SIP_PORT: String(wsPort - 3020),
      SIP_WS_PORT: String(wsPort),
      SIP_WSS_PORT: String(wsPort + 363),
      ...env,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => {
    stderr += d;
  });
  await waitForPort(wsPort, 10_000).catch((err) => {
    proc.kill('SIGTERM');
    throw new Error(`${err.message}\n${stderr}`);
  });
  return proc;
}

function header(msg, name) {
  const re = new RegExp(`^${name}:\\s*(.*)$`, 'im');
  return re.exec(msg)?.[1]?.trim() ?? '';
}

function headers(msg, name) {
  const re = new RegExp(`^${name}:\\s*(.*)$`, 'gim');
  return [...msg.split('\r\n\r\n')[0].matchAll(re)].map((m) => m[1].trim());
}

export const statusOf = (msg) => Number(msg.split(' ')[1]);

const SDP = [
  'v=0',
  'o=- 1 1 IN IP4 127.0.0.1',
  's=-',
  'c=IN IP4 127.0.0.1',
  't=0 0',
  'm=audio 40000 RTP/AVP 0',
  'a=rtpmap:0 PCMU/8000',
  '',
].join('\r\n');

export class SipPhoneAgent {
  constructor(account, wsPort, displayName = '') {
    this.account = account;
    this.wsPort = wsPort;
    this.displayName = displayName;
    this.inbox = [];
    this.waiters = [];
    this.host = `${rand()}.invalid`;
    this.cseq = 0;
  }

  get contact() {
    return `<sip:${this.account.username}@${this.host};transport=ws>`;
  }

  /** The transport and address of its Via lines. */
  get sentBy() {
    return `WS ${this.host}`;
  }

  open() {
    this.ws = new WebSocket(`ws://127.0.0.1:${this.wsPort}`, ['sip']);
    this.ws.on('message', (raw) => {
      this.inbox.push(raw.toString());
      for (const w of [...this.waiters]) w();
    });
    return new Promise((resolve, reject) => {
      this.ws.once('open', resolve);
      this.ws.once('error', reject);
    });
  }

  close() {
    this.ws?.close();
  }

  next(predicate, timeoutMs = 5000) {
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
        reject(new Error(`${this.account.username}: no SIP message arrived`));
      }, timeoutMs);
      this.waiters.push(check);
      check();
    });
  }

  send(lines, body = '') {
    this.ws.send([...lines, `Content-Length: ${Buffer.byteLength(body)}`, '', body].join('\r\n'));
  }

  digest(challenge, method, uri) {
    const h = headers(challenge, '(?:WWW|Proxy)-Authenticate')[0];
    const param = (name) => new RegExp(`${name}="([^"]*)"`).exec(h)?.[1];
    const realm = param('realm');
    const nonce = param('nonce');
    const cnonce = rand();
    const nc = '00000001';
    const ha1 = md5(`${this.account.username}:${realm}:${this.account.password}`);
    const response = md5(`${ha1}:${nonce}:${nc}:${cnonce}:auth:${md5(`${method}:${uri}`)}`);
    const name = statusOf(challenge) === 401 ? 'Authorization' : 'Proxy-Authorization';
    return `${name}: Digest username="${this.account.username}", realm="${realm}", nonce="${nonce}", uri="${uri}", response="${response}", algorithm=MD5, cnonce="${cnonce}", nc=${nc}, qop=auth`;
  }

  responseTo(callId, cseq, method, predicate = () => true) {
    return this.next((m) => m.startsWith('SIP/2.0') && header(m, 'Call-ID') === callId && header(m, 'CSeq') === `${cseq} ${method}` && predicate(m));
  }

  async register() {
    const callId = `${rand()}-reg`;
    const tag = rand();
    const build = (auth) => {
      this.cseq += 1;
      return [
        `REGISTER sip:${DOMAIN} SIP/2.0`,
        `Via: SIP/2.0/${this.sentBy};branch=z9hG4bK${rand()};rport`,
        'Max-Forwards: 70',
        `To: <sip:${this.account.username}@${DOMAIN}>`,
        `From: <sip:${this.account.username}@${DOMAIN}>;tag=${tag}`,
        `Call-ID: ${callId}`,
        `CSeq: ${this.cseq} REGISTER`,
        `Contact: ${this.contact};expires=300`,
        'Expires: 300',
        ...(auth ? [auth] : []),
      ];
    };
    this.send(build());
    let answer = await this.responseTo(callId, this.cseq, 'REGISTER');
    if (statusOf(answer) === 401) {
      const auth = this.digest(answer, 'REGISTER', `sip:${DOMAIN}`);
      this.send(build(auth));
      answer = await this.responseTo(callId, this.cseq, 'REGISTER');
    }
    return statusOf(answer);
  }

  /** Places a call; resolves with the call handle once the proxy accepted the (authenticated) INVITE. */
  async call(number, extra = [], offer = SDP) {
    const uri = `sip:${number}@${DOMAIN}`;
    const call = { callId: `${rand()}-call`, tag: rand(), uri, number, branch: null, cseq: 0, routeSet: [], target: uri, toHeader: `<${uri}>` };
    const from = `${this.displayName ? `"${this.displayName}" ` : ''}<sip:${this.account.username}@${DOMAIN}>;tag=${call.tag}`;
    const build = (auth) => {
      this.cseq += 1;
      call.cseq = this.cseq;
      call.branch = `z9hG4bK${rand()}`;
      call.via = `SIP/2.0/${this.sentBy};branch=${call.branch};rport`;
      return [
        `INVITE ${uri} SIP/2.0`,
        `Via: ${call.via}`,
        'Max-Forwards: 70',
        `To: <${uri}>`,
        `From: ${from}`,
        `Call-ID: ${call.callId}`,
        `CSeq: ${call.cseq} INVITE`,
        `Contact: ${this.contact}`,
        'Content-Type: application/sdp',
        ...extra,
        ...(auth ? [auth] : []),
      ];
    };
    call.from = from;
    this.send(build(), offer);
    const challenge = await this.responseTo(call.callId, call.cseq, 'INVITE', (m) => statusOf(m) >= 400);
    if (statusOf(challenge) !== 407 && statusOf(challenge) !== 401) throw new Error(`INVITE answered ${statusOf(challenge)}`);
    this.send(build(this.digest(challenge, 'INVITE', uri)), offer);
    return call;
  }

  /** Waits for the call's final answer; for a 2xx it learns the dialog and sends the ACK. */
  async finalAnswer(call) {
    const answer = await this.responseTo(call.callId, call.cseq, 'INVITE', (m) => statusOf(m) >= 200);
    const status = statusOf(answer);
    call.toHeader = header(answer, 'To');
    if (status < 300) {
      call.routeSet = headers(answer, 'Record-Route').reverse();
      call.target = /<([^>]+)>/.exec(header(answer, 'Contact'))?.[1] ?? call.uri;
      this.inDialog(call, 'ACK', call.cseq);
    } else {
      // The ACK of a failure answer goes hop by hop, on the INVITE's own branch.
      this.send([
        `ACK ${call.uri} SIP/2.0`,
        `Via: ${call.via}`,
        'Max-Forwards: 70',
        `To: ${call.toHeader}`,
        `From: ${call.from}`,
        `Call-ID: ${call.callId}`,
        `CSeq: ${call.cseq} ACK`,
      ]);
    }
    return status;
  }

  inDialog(call, method, cseq) {
    this.send([
      `${method} ${call.target} SIP/2.0`,
      `Via: SIP/2.0/${this.sentBy};branch=z9hG4bK${rand()};rport`,
      'Max-Forwards: 70',
      ...call.routeSet.map((r) => `Route: ${r}`),
      `To: ${call.toHeader}`,
      `From: ${call.from}`,
      `Call-ID: ${call.callId}`,
      `CSeq: ${cseq} ${method}`,
    ]);
  }

  cancel(call) {
    this.send([
      `CANCEL ${call.uri} SIP/2.0`,
      `Via: ${call.via}`,
      'Max-Forwards: 70',
      `To: <${call.uri}>`,
      `From: ${call.from}`,
      `Call-ID: ${call.callId}`,
      `CSeq: ${call.cseq} CANCEL`,
    ]);
  }

  async hangUp(call) {
    this.cseq += 1;
    const cseq = this.cseq;
    this.inDialog(call, 'BYE', cseq);
    return statusOf(await this.responseTo(call.callId, cseq, 'BYE'));
  }

  // ---- the called side ----

  async incoming() {
    const invite = await this.next((m) => m.startsWith('INVITE '));
    return { invite, tag: rand() };
  }

  reply(ringing, status, reason, { withContact = false, body = '' } = {}) {
    const m = ringing.invite;
    const keep = m
      .split('\r\n\r\n')[0]
      .split('\r\n')
      .filter((l) => /^(Via|Record-Route|From|Call-ID|CSeq):/i.test(l));
    const to = `${header(m, 'To')};tag=${ringing.tag}`;
    const extra = withContact ? [`Contact: ${this.contact}`, ...(body ? ['Content-Type: application/sdp'] : [])] : [];
    this.send([`SIP/2.0 ${status} ${reason}`, ...keep, `To: ${to}`, ...extra], body);
  }

  ring(ringing) {
    this.reply(ringing, 180, 'Ringing', { withContact: true });
  }

  answer(ringing) {
    this.reply(ringing, 200, 'OK', { withContact: true, body: SDP });
  }

  refuse(ringing, status = 480, reason = 'Temporarily Unavailable') {
    this.reply(ringing, status, reason);
  }

  /** Answers the next in-dialog request of `method` (BYE, CANCEL) with 200; for CANCEL also 487 to the INVITE. */
  async acceptRequest(ringing, method, timeoutMs = 5000) {
    const req = await this.next((m) => m.startsWith(`${method} `), timeoutMs);
    const keep = req
      .split('\r\n\r\n')[0]
      .split('\r\n')
      .filter((l) => /^(Via|From|To|Call-ID|CSeq):/i.test(l));
    this.send(['SIP/2.0 200 OK', ...keep]);
    if (method === 'CANCEL') this.reply(ringing, 487, 'Request Terminated');
    return req;
  }
}

/**
 * A WebRTC-shaped offer for a browser phone to answer: no media flows (its candidate leads nowhere), but
 * the call is set up as a real customer's is.
 */
export const WEBRTC_OFFER = [
  'v=0',
  'o=- 4611731400430051336 2 IN IP4 127.0.0.1',
  's=-',
  't=0 0',
  'a=group:BUNDLE 0',
  'a=msid-semantic: WMS',
  'm=audio 9 UDP/TLS/RTP/SAVPF 111',
  'c=IN IP4 0.0.0.0',
  'a=rtcp:9 IN IP4 0.0.0.0',
  'a=candidate:1 1 udp 2122260223 127.0.0.1 9 typ host',
  'a=ice-ufrag:qlmF',
  'a=ice-pwd:qlmfarpartypassword00000',
  `a=fingerprint:sha-256 ${Array.from({ length: 32 }, (_, i) => ((i * 7 + 16) % 256).toString(16).padStart(2, '0').toUpperCase()).join(':')}`,
  'a=setup:actpass',
  'a=mid:0',
  'a=sendrecv',
  'a=rtcp-mux',
  'a=rtpmap:111 opus/48000/2',
  '',
].join('\r\n');

/**
 * The same phone over plain UDP, as a customer's call comes in from a gateway: it keeps no connection to
 * the proxy, so it stays reachable across a restart of the proxy. It lives on an address of its own
 * (127.0.0.2): the proxy counts any port of its own address as itself, and would take the phone's
 * in-dialog requests for its own.
 */
const UDP_PHONE_ADDR = '127.0.0.2';

export class UdpSipPhone extends SipPhoneAgent {
  constructor(account, udpPort, displayName = '') {
    super(account, udpPort, displayName);
    this.udpPort = udpPort;
  }

  get contact() {
    return `<sip:${this.account.username}@${UDP_PHONE_ADDR}:${this.localPort}>`;
  }

  get sentBy() {
    return `UDP ${UDP_PHONE_ADDR}:${this.localPort}`;
  }

  open() {
    this.socket = createSocket('udp4');
    this.socket.on('message', (raw) => {
      this.inbox.push(raw.toString());
      for (const w of [...this.waiters]) w();
    });
    return new Promise((resolve) => {
      this.socket.bind(0, UDP_PHONE_ADDR, () => {
        this.localPort = this.socket.address().port;
        resolve();
      });
    });
  }

  close() {
    this.socket?.close();
  }

  send(lines, body = '') {
    this.socket.send([...lines, `Content-Length: ${Buffer.byteLength(body)}`, '', body].join('\r\n'), this.udpPort, '127.0.0.1');
  }
}

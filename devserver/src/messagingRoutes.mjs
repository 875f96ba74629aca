// REST routes of messaging under /api/v1/portal/chat, and the control calls that play the other side.
import { HttpError, ok } from "./http.mjs";
import { isExternal } from "./messagingRules.mjs";
import { authenticate } from "./rest.mjs";

const MAX_PAGE = 200;

function intParam(query, name) {
  const raw = query.get(name);
  if (raw == null || raw === "") return null;
  const n = Number.parseInt(raw, 10);
  if (!Number.isFinite(n) || String(n) !== raw.trim())
    throw new HttpError(400, "VALIDATION_ERROR", `${name} must be an integer`);
  return n;
}

function limitParam(query, fallback) {
  const n = intParam(query, "limit");
  if (n == null) return fallback;
  if (n < 1)
    throw new HttpError(400, "VALIDATION_ERROR", "limit must be positive");
  return Math.min(n, MAX_PAGE);
}

/** Splits a multipart/form-data body into its fields; a file field keeps its name, type and bytes. */
export function parseMultipart(raw, contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? "");
  if (!m || !Buffer.isBuffer(raw))
    throw new HttpError(
      400,
      "VALIDATION_ERROR",
      "multipart/form-data expected",
    );
  const boundary = Buffer.from(`--${m[1] ?? m[2].trim()}`);
  const fields = {};
  let pos = raw.indexOf(boundary);
  while (pos >= 0) {
    let start = pos + boundary.length;
    if (raw.slice(start, start + 2).toString() === "--") break;
    start += 2; // CRLF after the boundary
    const headerEnd = raw.indexOf("\r\n\r\n", start);
    if (headerEnd < 0) break;
    const headers = raw.slice(start, headerEnd).toString("utf8");
    const next = raw.indexOf(boundary, headerEnd + 4);
    if (next < 0) break;
    const body = raw.slice(headerEnd + 4, next - 2); // CRLF before the next boundary
    const name = /name="([^"]*)"/i.exec(headers)?.[1];
    const filename = /filename="([^"]*)"/i.exec(headers)?.[1];
    const type = /content-type:\s*([^\r\n]+)/i.exec(headers)?.[1]?.trim();
    if (name)
      fields[name] =
        filename != null
          ? {
              filename,
              type: type ?? "application/octet-stream",
              data: Buffer.from(body),
            }
          : body.toString("utf8");
    pos = next;
  }
  return fields;
}

export function addMessagingRoutes(r, state, messaging) {
  const P = "/portal/chat";
  const me = (req) => {
    const { user } = authenticate(state, req);
    if (!user.features.includes("chat"))
      throw new HttpError(403, "FORBIDDEN", "Access denied");
    return user;
  };
  const conv = (user, params) => messaging.requireConversation(user, params.id);
  const session = (user, id) => {
    const s = messaging.requireSession(id);
    messaging.requireConversation(user, s.conversation_id);
    return s;
  };

  r.add("GET", `${P}/capabilities`, ({ req, res }) => {
    me(req);
    const f = messaging.caps();
    if (!f.capabilitiesRoute)
      throw new HttpError(
        404,
        "NOT_FOUND",
        "No route for GET /api/v1/portal/chat/capabilities",
      );
    ok(res, {
      reactions: f.reactions,
      pins: f.pins,
      stars: f.stars,
      forward: f.forward,
      delete_scopes: f.delete_scopes,
      search_paging: f.search_paging,
      limits: { ...f.limits },
    });
  });

  r.add("GET", `${P}/conversations`, ({ req, res }) =>
    ok(res, messaging.listConversations(me(req))),
  );
  r.add("POST", `${P}/conversations`, ({ req, res, body }) =>
    ok(res, messaging.createConversation(me(req), body), 201),
  );
  r.add("GET", `${P}/conversations/:id`, ({ req, res, params }) => {
    const user = me(req);
    ok(res, messaging.conversationView(user, conv(user, params)));
  });
  r.add("DELETE", `${P}/conversations/:id`, ({ req, res, params }) => {
    const user = me(req);
    ok(res, messaging.deleteConversation(user, conv(user, params)));
  });
  r.add("POST", `${P}/conversations/:id/close`, ({ req, res, params }) => {
    const user = me(req);
    ok(res, messaging.closeConversation(user, conv(user, params)));
  });
  r.add("POST", `${P}/conversations/:id/reopen`, ({ req, res, params }) => {
    const user = me(req);
    ok(res, messaging.reopen(user, conv(user, params)));
  });
  r.add("PUT", `${P}/conversations/:id/read`, ({ req, res, params }) => {
    const user = me(req);
    messaging.markRead(user, conv(user, params));
    ok(res, { read: true });
  });
  r.add(
    "GET",
    `${P}/conversations/:id/participants`,
    ({ req, res, params }) => {
      const user = me(req);
      ok(res, messaging.participants(conv(user, params)));
    },
  );
  r.add(
    "POST",
    `${P}/conversations/:id/participants`,
    ({ req, res, params, body }) => {
      const user = me(req);
      ok(
        res,
        messaging.addParticipants(user, conv(user, params), body.extension_ids),
      );
    },
  );
  r.add(
    "DELETE",
    `${P}/conversations/:id/participants/:participant`,
    ({ req, res, params }) => {
      const user = me(req);
      ok(
        res,
        messaging.removeParticipant(
          user,
          conv(user, params),
          params.participant,
        ),
      );
    },
  );
  r.add("GET", `${P}/conversations/:id/sessions`, ({ req, res, params }) => {
    const user = me(req);
    ok(
      res,
      messaging
        .sessionsOf(conv(user, params))
        .map((s) => messaging.sessionView(s)),
    );
  });
  r.add("GET", `${P}/conversations/:id/pins`, ({ req, res, params }) => {
    const user = me(req);
    ok(res, messaging.pinsView(user, conv(user, params)));
  });
  r.add(
    "GET",
    `${P}/conversations/:id/messages`,
    ({ req, res, params, query }) => {
      const user = me(req);
      const c = conv(user, params);
      const page = messaging.page(user, c, {
        limit: limitParam(query, 50),
        before: intParam(query, "before"),
        tombstones: query.get("tombstones") === "1",
      });
      ok(res, unreadable(state, c.id) ? page.map(unreadableMessage) : page);
    },
  );
  r.add(
    "POST",
    `${P}/conversations/:id/messages`,
    ({ req, res, params, body }) => {
      const user = me(req);
      ok(res, messaging.send(user, conv(user, params), body), 201);
    },
  );
  r.add(
    "POST",
    `${P}/conversations/:id/upload`,
    ({ req, res, params, body }) => {
      const user = me(req);
      const c = conv(user, params);
      ok(
        res,
        messaging.upload(
          user,
          c,
          parseMultipart(body.raw, req.headers["content-type"]),
        ),
        201,
      );
    },
  );
  // The bytes of an attachment: only with a valid bearer and only for someone who sees the conversation.
  r.add(
    "GET",
    `${P}/conversations/:id/attachments/:attachment`,
    ({ req, res, params }) => {
      const user = me(req);
      const c = conv(user, params);
      const a = state.messaging.attachments.get(Number(params.attachment));
      if (!a || a.conversation_id !== c.id)
        throw new HttpError(404, "NOT_FOUND", "Attachment not found");
      res.statusCode = 200;
      res.setHeader("Content-Type", a.mime_type);
      res.setHeader("Content-Length", String(a.data.length));
      res.setHeader("Cache-Control", "private, no-store");
      res.end(a.data);
    },
  );

  r.add("GET", `${P}/search`, ({ req, res, query }) => {
    const user = me(req);
    const scope = query.get("scope");
    if (scope != null && scope !== "internal" && scope !== "social")
      throw new HttpError(
        400,
        "VALIDATION_ERROR",
        "scope must be internal or social",
      );
    ok(
      res,
      messaging.search(user, {
        q: query.get("q") ?? "",
        limit: limitParam(query, 100),
        before: intParam(query, "before"),
        scope,
      }),
    );
  });
  r.add("GET", `${P}/tags`, ({ req, res }) => {
    me(req);
    ok(
      res,
      state.messaging.tags.map((t) => ({ ...t })),
    );
  });
  r.add("GET", `${P}/channels`, ({ req, res }) => {
    me(req);
    ok(
      res,
      state.messaging.channels.map((c) => ({ ...c })),
    );
  });
  r.add("GET", `${P}/templates`, ({ req, res, query }) => {
    me(req);
    const id = intParam(query, "channel_id");
    if (id == null || !state.messaging.channels.some((c) => c.id === id))
      throw new HttpError(404, "CHANNEL_NOT_FOUND", "Channel not found");
    ok(res, {
      templates: (state.messaging.templates[id] ?? []).map((t) =>
        JSON.parse(JSON.stringify(t)),
      ),
    });
  });
  r.add("POST", `${P}/outbound`, ({ req, res, body }) =>
    ok(res, messaging.outbound(me(req), body), 201),
  );

  r.add("PUT", `${P}/messages/:id/reaction`, ({ req, res, params, body }) =>
    ok(
      res,
      messaging.react(
        me(req),
        params.id,
        typeof body.emoji === "string" ? body.emoji : "",
      ),
    ),
  );
  r.add("DELETE", `${P}/messages/:id/reaction`, ({ req, res, params }) =>
    ok(res, messaging.react(me(req), params.id, null)),
  );
  r.add("PUT", `${P}/messages/:id/pin`, ({ req, res, params, query }) =>
    ok(
      res,
      messaging.pin(me(req), params.id, query.get("replace") === "oldest"),
    ),
  );
  r.add("DELETE", `${P}/messages/:id/pin`, ({ req, res, params }) =>
    ok(res, messaging.unpin(me(req), params.id)),
  );
  r.add("PUT", `${P}/messages/:id/star`, ({ req, res, params }) =>
    ok(res, messaging.star(me(req), params.id, true)),
  );
  r.add("DELETE", `${P}/messages/:id/star`, ({ req, res, params }) =>
    ok(res, messaging.star(me(req), params.id, false)),
  );
  r.add("POST", `${P}/messages/forward`, ({ req, res, body }) =>
    ok(
      res,
      messaging.forward(me(req), body.message_ids, body.conversation_ids),
    ),
  );
  r.add("DELETE", `${P}/messages/:id`, ({ req, res, params, query }) =>
    ok(res, messaging.deleteMessage(me(req), params.id, query.get("scope"))),
  );
  r.add("GET", `${P}/starred`, ({ req, res, query }) => {
    const user = me(req);
    const c = messaging.requireConversation(
      user,
      intParam(query, "conversation_id"),
    );
    ok(
      res,
      messaging.starred(user, c, {
        limit: limitParam(query, 50),
        before: intParam(query, "before"),
      }),
    );
  });

  r.add("GET", `${P}/queue/list`, ({ req, res }) => {
    const user = me(req);
    const mine = messaging.queuesOf(user);
    const waiting = messaging.waitingFor(user);
    ok(
      res,
      state.messaging.queues
        .filter((q) => mine.includes(q.id) || messaging.isSupervisor(user))
        .map((q) => ({
          ...q,
          waiting: waiting.filter((w) => w.queue_name === q.name).length,
        })),
    );
  });
  r.add("GET", `${P}/queue/waiting`, ({ req, res }) =>
    ok(res, messaging.waitingFor(me(req))),
  );
  r.add("GET", `${P}/queue/offers`, ({ req, res }) =>
    ok(res, messaging.offersFor(me(req))),
  );
  r.add("GET", `${P}/queue/targets`, ({ req, res, query }) => {
    const user = me(req);
    const id = intParam(query, "conversation_id");
    ok(
      res,
      messaging.targets(
        user,
        id != null ? messaging.requireConversation(user, id) : null,
      ),
    );
  });
  r.add("POST", `${P}/sessions/:id/accept`, ({ req, res, params }) =>
    ok(res, messaging.accept(me(req), params.id)),
  );
  r.add("POST", `${P}/sessions/:id/decline`, ({ req, res, params, body }) =>
    ok(res, messaging.decline(me(req), params.id, body.reason)),
  );
  r.add("POST", `${P}/sessions/:id/pick`, ({ req, res, params }) =>
    ok(res, messaging.pick(me(req), params.id)),
  );
  r.add("POST", `${P}/sessions/:id/transfer`, ({ req, res, params, body }) => {
    const user = me(req);
    ok(res, messaging.transfer(user, session(user, params.id).id, body));
  });
  r.add("POST", `${P}/sessions/:id/close`, ({ req, res, params, body }) => {
    const user = me(req);
    ok(res, messaging.closeWithReason(user, session(user, params.id).id, body));
  });
  r.add("PUT", `${P}/sessions/:id/tags`, ({ req, res, params, body }) => {
    const user = me(req);
    ok(res, messaging.setTags(user, session(user, params.id), body.tag_ids));
  });
  r.add("GET", `${P}/sessions/:id/notes`, ({ req, res, params }) => {
    const user = me(req);
    ok(
      res,
      session(user, params.id).notes.map((n) => ({ ...n })),
    );
  });
  r.add("POST", `${P}/sessions/:id/notes`, ({ req, res, params, body }) => {
    const user = me(req);
    const s = session(user, params.id);
    if (!isExternal(messaging.conversation(s.conversation_id)))
      throw new HttpError(422, "VALIDATION_ERROR", "not a customer session");
    ok(res, messaging.addNote(user, s, body.note), 201);
  });
}

function userOf(state, ref) {
  const user = state.userByRef(ref);
  if (!user) throw new HttpError(404, "NOT_FOUND", `Unknown user ${ref}`);
  return user;
}

/** Runs one REST route in-process with a fresh session of another user and gives back its status and body. */
async function runAs(state, rest, user, { method, path, body, query }) {
  const tenantId = user.contexts.find((c) => c.type === "tenant")?.tenant_id;
  if (!tenantId)
    throw new HttpError(400, "VALIDATION_ERROR", "user has no tenant");
  if (!state.asSessions) state.asSessions = new Map();
  let token = state.asSessions.get(user.id);
  if (!token || !state.checkAccessToken(token).ok) {
    token = state.openSession(user, tenantId).token;
    state.asSessions.set(user.id, token);
  }
  const url = new URL(String(path ?? "/"), "http://localhost");
  for (const [k, v] of Object.entries(query ?? {}))
    url.searchParams.set(k, String(v));
  const sub = url.pathname.replace(/^\/api\/v1/, "");
  const match = rest.match(String(method ?? "GET").toUpperCase(), sub);
  if (!match || match.methodNotAllowed)
    return {
      status: 404,
      body: {
        success: false,
        data: null,
        error: { code: "NOT_FOUND", message: `No route for ${method} ${path}` },
      },
    };
  const out = { status: 200, headers: {}, text: "" };
  const res = {
    writableEnded: false,
    set statusCode(v) {
      out.status = v;
    },
    get statusCode() {
      return out.status;
    },
    setHeader(k, v) {
      out.headers[k.toLowerCase()] = v;
    },
    end(chunk) {
      this.writableEnded = true;
      out.text =
        chunk == null
          ? ""
          : Buffer.isBuffer(chunk)
            ? chunk.toString("base64")
            : String(chunk);
    },
  };
  const req = {
    method,
    headers: {
      authorization: `Bearer ${token}`,
      "content-type": "application/json",
    },
  };
  try {
    await match.handler({
      req,
      res,
      body: body ?? {},
      params: match.params,
      query: url.searchParams,
    });
  } catch (err) {
    if (!(err instanceof HttpError)) throw err;
    out.status = err.status;
    out.text = JSON.stringify({
      success: false,
      data: err.data ?? null,
      error: { code: err.code, message: err.message, details: err.details },
    });
  }
  const json = /json/.test(out.headers["content-type"] ?? "")
    ? JSON.parse(out.text)
    : out.text;
  return { status: out.status, body: json };
}

// A message as no client can read it: its id and conversation of the wrong type.
const unreadableMessage = (m) => ({
  ...m,
  id: { value: m.id },
  conversation_id: String(m.conversation_id ?? "") + "?",
});

/** True (and one answer fewer to spoil) when the next page of this conversation is to be unreadable. */
function unreadable(state, conversationId) {
  const left = state.messaging.unreadablePages?.get(conversationId) ?? 0;
  if (left <= 0) return false;
  state.messaging.unreadablePages.set(conversationId, left - 1);
  return true;
}

export function addMessagingControl(c, state, messaging, rest) {
  const M = "/messaging";

  // The next `answers` (1 unless given) message pages of a conversation hold only entries that cannot be
  // read; the ones after are good again: {conversation_id, answers}.
  c.add("POST", `${M}/unreadable-messages`, ({ res, body }) => {
    const pages = (state.messaging.unreadablePages ??= new Map());
    pages.set(
      Number(body.conversation_id),
      Math.max(0, Number(body.answers ?? 1)),
    );
    ok(res, {
      conversation_id: Number(body.conversation_id),
      answers: pages.get(Number(body.conversation_id)),
    });
  });

  c.add("GET", `${M}/state`, ({ res }) => {
    const d = state.messaging;
    ok(res, {
      features: d.features,
      conversations: [...d.conversations.values()].map((conv) => ({
        id: conv.id,
        type: conv.type,
        name: conv.name,
        channel_type: conv.channel_type,
        is_closed: conv.is_closed,
        members: conv.members,
        messages: d.messagesByConversation.get(conv.id).length,
        session: messaging.sessionSummary(messaging.currentSession(conv)),
      })),
      sessions: [...d.sessions.values()].map((s) => ({
        ...messaging.sessionView(s),
        offered_to: s.offer ? [...s.offer.agents] : [],
        declines: s.declines ?? [],
      })),
    });
  });

  // The customer writes (opens or continues a session; `offer_to` an agent number, a list, or "all").
  c.add("POST", `${M}/customer`, ({ res, body }) =>
    ok(res, messaging.customerWrites(body)),
  );

  c.add("POST", `${M}/offer`, ({ res, body }) => {
    const s = messaging.requireSession(body.session_id);
    if (s.status !== "waiting" && s.status !== "offered")
      throw new HttpError(
        409,
        "SESSION_NOT_WAITING",
        "session is not in a queue",
      );
    ok(
      res,
      messaging.offer(s, {
        agents: body.agents ?? (body.agent_number ? [body.agent_number] : []),
        ringAll: body.ring_all === true,
        timeoutS: body.timeout_s,
      }),
    );
  });

  c.add("POST", `${M}/offer/cancel`, ({ res, body }) => {
    messaging.cancelOffer(
      messaging.requireSession(body.session_id),
      "cancelled",
    );
    ok(res, { cancelled: true });
  });

  c.add("POST", `${M}/expire-window`, ({ res, body }) =>
    ok(
      res,
      messaging.expireWindow(body.conversation_id, Number(body.hours ?? 25)),
    ),
  );

  // Advances a delivery status (sent, delivered, read) or fails it with an error.
  c.add("POST", `${M}/status`, ({ res, body }) =>
    ok(
      res,
      messaging.setDeliveryStatus(body.message_id, body.status, body.error),
    ),
  );

  c.add("POST", `${M}/seed`, ({ res, body }) =>
    ok(res, messaging.seedMessages(body)),
  );

  // Forwards into these conversations are refused with the given code and message: {conversation_ids, code, message}.
  c.add("POST", `${M}/forward-refusals`, ({ res, body }) => {
    const refusals = (state.messaging.forwardRefusals ??= new Map());
    for (const id of body.conversation_ids ?? [])
      refusals.set(Number(id), {
        code: String(body.code ?? "FORWARD_REFUSED"),
        message: String(body.message ?? ""),
      });
    ok(res, { refused: [...refusals.keys()] });
  });

  // Switches: capabilities (the route answers 404 when off), each capability, the limits, search paging,
  // reactions refused by WhatsApp after the fact, the offer length, the inbox per channel, the channels.
  c.add("POST", `${M}/features`, ({ res, body }) => {
    const f = state.messaging.features;
    if (body.capabilities != null)
      f.capabilitiesRoute = body.capabilities === true;
    for (const k of [
      "reactions",
      "pins",
      "stars",
      "forward",
      "delete_scopes",
      "search_paging",
    ])
      if (body[k] != null) f[k] = body[k] === true;
    if (body.limits && typeof body.limits === "object")
      Object.assign(f.limits, body.limits);
    if (body.reject_reactions != null)
      f.rejectReactions = body.reject_reactions === true;
    if (Number(body.offer_timeout_s) > 0)
      state.messaging.offerTimeoutS = Number(body.offer_timeout_s);
    if (body.inbox && typeof body.inbox === "object")
      Object.assign(state.messaging.inbox, body.inbox);
    if (Array.isArray(body.channels)) state.messaging.channels = body.channels;
    ok(res, {
      ...f,
      offer_timeout_s: state.messaging.offerTimeoutS,
      inbox: state.messaging.inbox,
      channels: state.messaging.channels,
    });
  });

  // Runs a REST route as another seeded user: {email, method, path, body, query}.
  c.add("POST", `${M}/as`, async ({ res, body }) => {
    const user = userOf(state, body.email ?? body.user);
    ok(res, await runAs(state, rest, user, body));
  });
}

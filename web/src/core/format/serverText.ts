import { appLog } from '../log/appLog';
import { isRecord } from '../guard/shape';

/** How much of an answer that is not the server's goes to the log. */
const LOGGED_CHARS = 2_000;

// What a web framework answers for a path it has no route for ("No route for POST /x", "Cannot POST /x",
// "Route POST:/x not found"): no word of the contact-centre server's, even when it sits in an envelope.
// A method in capitals followed by a path: "Cannot delete this message" is the server's own sentence.
const ROUTE_TEXT = /^(?:[Nn]o route for |Cannot |Route )(?:GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS)[ :]\//;
// A page of a web server or a proxy in place of an answer.
const PAGE_TEXT = /^\s*<(?:!doctype|html|head|body|title|h1|center|pre)\b/i;

export type NotServerKind = 'route' | 'page' | 'no_envelope';

/** Logs an answer (or its text) that is not shown because it is not the server's own. */
export function logReplaced(where: string, kind: NotServerKind, answer: unknown): '' {
  const said = typeof answer === 'string' ? answer : (JSON.stringify(answer) ?? String(answer));
  appLog.warn('server_text_replaced', { where, kind, answer: said.slice(0, LOGGED_CHARS) });
  return '';
}

/** Why a text is not the server's own words, or null when it may be shown. */
export function notServerKind(text: string): NotServerKind | null {
  if (ROUTE_TEXT.test(text)) return 'route';
  if (PAGE_TEXT.test(text)) return 'page';
  return null;
}

/**
 * The server's own words, to be shown where a refusal carries them: `text` itself, or '' when it is no
 * text, is empty, or is not the server's (a framework's route text, a web page), which is logged: the
 * caller then shows its own text.
 */
export function serverText(text: unknown, where: string): string {
  if (typeof text !== 'string' || text.trim() === '') return '';
  const kind = notServerKind(text);
  return kind ? logReplaced(where, kind, text) : text;
}

/**
 * True when `body` may be the server's REST envelope: a record whose `success`, when present, is a boolean and
 * whose `error`, when present, is a record (a framework's own answer has a text there, or no record at all).
 */
export function isEnvelope(body: unknown): body is { success?: unknown; error?: unknown } {
  return (
    isRecord(body) &&
    (body.success === undefined || typeof body.success === 'boolean') &&
    (body.error === undefined || body.error === null || isRecord(body.error))
  );
}

/** The body of an answer, of a failed call that carries it (`body`, or an HTTP client's `response.data`). */
function answerBody(answer: unknown): unknown {
  if (!isRecord(answer)) return answer;
  if ('body' in answer) return answer.body;
  if (isRecord(answer.response)) return answer.response.data;
  // A failure that carries no answer (no connection, a time-out).
  return answer instanceof Error ? undefined : answer;
}

/**
 * The server's own message of a refusal: the `error.message` of the answer's envelope, as `serverText`
 * takes it. `answer` is the answer body, or a failed call that carries it (an HTTP error); an
 * answer that is no envelope (a web server's page, a framework's own answer) is logged and gives ''.
 * A call that got no answer at all gives '' and logs nothing.
 */
export function refusalText(answer: unknown, where: string): string {
  const body = answerBody(answer);
  if (body === undefined || body === null || body === '') return '';
  if (!isEnvelope(body)) {
    const page = typeof body === 'string' && PAGE_TEXT.test(body);
    return logReplaced(where, page ? 'page' : 'no_envelope', body);
  }
  return isRecord(body.error) ? serverText(body.error.message, where) : '';
}

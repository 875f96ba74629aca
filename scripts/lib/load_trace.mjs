// How the page's bytes reach the engine on a load of the start page: the engine's own trace of a reload,
// read for the script file (from its response to the start of its compile, split at its last byte) and, on
// a page without one (the empty window's), for the document (from its response to the start of its parse).
import { sleep } from './host_e2e.mjs';

const CATEGORIES = ['devtools.timeline', 'loading', 'v8', 'toplevel'];

/** The engine's events over one reload of `page`, until `settleMs` after it began. */
export async function traceReload(page, settleMs = 2500) {
  const events = [];
  let done;
  const complete = new Promise((resolve) => (done = resolve));
  const listen = (data) => {
    const msg = JSON.parse(String(data));
    if (msg.method === 'Tracing.dataCollected') events.push(...msg.params.value);
    else if (msg.method === 'Tracing.tracingComplete') done();
  };
  page.ws.on('message', listen);
  try {
    await page.send('Tracing.start', {
      transferMode: 'ReportEvents',
      traceConfig: { recordMode: 'recordAsMuchAsPossible', includedCategories: CATEGORIES },
    });
    await page.send('Page.reload', { ignoreCache: true });
    await sleep(settleMs);
    await page.send('Tracing.end');
    await complete;
  } finally {
    page.ws.off('message', listen);
  }
  return events;
}

const ms = (from, to) => (from && to ? (to.ts - from.ts) / 1000 : null);

/**
 * The figures of one traced load: for the script, response -> last byte -> compile; for the document,
 * response -> parse. Null where the trace does not hold them.
 */
export function deliveryFigures(events) {
  const url = (e) => e.args?.data?.url ?? '';
  const byRequest = (id) => events.filter((e) => e.args?.data?.requestId === id);
  const sends = events.filter((e) => e.name === 'ResourceSendRequest');
  const docSend = sends.find((e) => !/\/assets\//.test(url(e)));
  const doc = docSend ? byRequest(docSend.args.data.requestId) : [];
  const docResponse = doc.find((e) => e.name === 'ResourceReceiveResponse');
  const parse = events.find((e) => e.name === 'ParseHTML' && docResponse && e.ts >= docResponse.ts);
  const scriptSend = sends.find((e) => /\/assets\/index-[^/]+\.js$/.test(url(e)));
  const script = scriptSend ? byRequest(scriptSend.args.data.requestId) : [];
  const response = script.find((e) => e.name === 'ResourceReceiveResponse');
  const last = script.filter((e) => e.name === 'ResourceReceivedData').at(-1);
  const compile = events.find((e) => e.name === 'v8.compileModule' && response && e.ts > response.ts);
  const paint = events.find((e) => e.name === 'firstContentfulPaint');
  return {
    documentToParse: ms(docResponse, parse),
    scriptToCompile: ms(response, compile),
    scriptToLastByte: ms(response, last),
    lastByteToCompile: ms(last, compile),
    documentToPaint: ms(docSend, paint),
  };
}

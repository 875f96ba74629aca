// A heap snapshot of a page through its DevTools connection, summed by constructor: how many objects of
// each and their own bytes. Two summaries a few minutes apart show what grows.
import { writeFileSync } from 'node:fs';

export async function heapSummary(page, file) {
  const chunks = [];
  const onMessage = (data) => {
    const msg = JSON.parse(String(data));
    if (msg.method === 'HeapProfiler.addHeapSnapshotChunk') chunks.push(msg.params.chunk);
  };
  page.ws.on('message', onMessage);
  await page.send('HeapProfiler.enable');
  await page.send('HeapProfiler.collectGarbage');
  await page.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  page.ws.off('message', onMessage);
  const text = chunks.join('');
  if (file) writeFileSync(file, text);
  const snap = JSON.parse(text);
  const fields = snap.snapshot.meta.node_fields;
  const types = snap.snapshot.meta.node_types[0];
  const width = fields.length;
  const [iType, iName, iSize] = ['type', 'name', 'self_size'].map((f) => fields.indexOf(f));
  const byName = new Map();
  for (let i = 0; i < snap.nodes.length; i += width) {
    const type = types[snap.nodes[i + iType]];
    const name = type === 'object' || type === 'native' || type === 'closure' ? `${type}:${snap.strings[snap.nodes[i + iName]]}` : type;
    const e = byName.get(name) ?? { count: 0, size: 0 };
    e.count += 1;
    e.size += snap.nodes[i + iSize];
    byName.set(name, e);
  }
  return byName;
}

/** The constructors that grew most from `a` to `b`, by bytes. */
export function growth(a, b, top = 25) {
  const rows = [];
  for (const [name, e] of b) {
    const was = a.get(name) ?? { count: 0, size: 0 };
    rows.push({ name, count: e.count - was.count, size: e.size - was.size, now: e.count });
  }
  return rows.sort((x, y) => y.size - x.size).slice(0, top);
}

// What a renderer's memory is made of, for the benchmarks that watch it grow over a shift.
//
// The engine's own account (a memory dump over DevTools' tracing) is out of reach in this host: the
// engine's browser side never sets up the memory instrumentation it asks, and `Tracing.requestMemoryDump`
// dereferences a null pointer on the host's GUI thread, which ends the host (docs/performance.md, the
// soak). So the reading is the kernel's, from /proc/PID/smaps: each allocator reserves its address space in
// a shape of its own, and the Pss resident in each reservation is what that allocator holds.
//   - PartitionAlloc (Blink's strings, buffers, layout and DOM side objects): pools of 16 GB.
//   - V8's heaps (one an isolate: the page's, and a worker's) and Oilpan's (Blink's garbage-collected
//     objects): cages of 4 GB each.
//   - glibc's malloc (Skia, cc, Mojo, HarfBuzz and every other `new` outside Blink): its main heap, its
//     thread heaps (64 MB each, 64 MB aligned) and the large blocks it maps on their own.
//   - shared memory: the compositor's tiles and bitmaps, discardable image caches, Mojo's buffers.
// Beside it, `liveSampled` reads the engine's sampling heap profiler (DevTools' `Memory` domain), which
// sees malloc and PartitionAlloc alike: what is still allocated, against what the allocators hold.
import { readFileSync } from 'node:fs';

const MB = 1024 * 1024;
const HEAP_SPAN = 64 * MB;
const CAGE = 4096 * MB;
const POOL = 16384 * MB;
const SIZES = [
  ['< 64 KB', 64 * 1024],
  ['64 KB-1 MB', MB],
  ['1-16 MB', 16 * MB],
  ['>= 16 MB', Infinity],
];

/** The mappings of `pid`: start, end, whether writable, path, Pss in KB. */
function mappings(pid) {
  const out = [];
  let current = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const m = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (m) {
      current = { start: parseInt(m[1], 16), end: parseInt(m[2], 16), writable: m[3].startsWith('rw'), path: m[4], pss: 0 };
      out.push(current);
    } else if (line.startsWith('Pss:') && current) {
      current.pss = Number(line.split(/\s+/)[1]);
    }
  }
  return out;
}

/** The kind of a run of adjacent anonymous mappings (one reservation, its guard pages with it). */
function anonymousKind(span) {
  if (span >= POOL) return 'partition_alloc';
  if (span >= CAGE) return 'cages';
  return 'other_anonymous';
}

/**
 * Whether mappings `i` (and `i + 1`) are one of glibc's thread heaps: 64 MB aligned, its used part writable
 * and the rest reserved up to the next 64 MB. The kernel merges it with any anonymous neighbour of the same
 * protection (a thread's stack, often), so it is told by its shape, not by its run. Answers how many mappings.
 */
function threadHeapAt(maps, i) {
  const m = maps[i];
  if (m.path || !m.writable || m.start % HEAP_SPAN !== 0) return 0;
  if (m.end - m.start === HEAP_SPAN) return 1;
  const rest = maps[i + 1];
  return rest && !rest.path && !rest.writable && rest.start === m.end && rest.end >= m.start + HEAP_SPAN ? 2 : 0;
}

function fileKind(path) {
  if (path === '[heap]') return 'malloc_main_heap';
  if (path.startsWith('/dev/shm/') || path.startsWith('/memfd:') || path.startsWith('/SYSV')) return 'shared_memory';
  if (/\.(ttf|otf|ttc|pfb|woff2?)$/i.test(path) || path.includes('fontconfig')) return 'fonts';
  if (path.startsWith('[')) return 'stacks_and_kernel';
  return 'files';
}

/**
 * The renderer `pid` by kind (MB of Pss), the 4 GB cages one by one (largest first), the thread heaps
 * glibc made, and the mappings counted by size with their Pss.
 */
export function rendererBreakdown(pid) {
  const maps = mappings(pid);
  const kinds = {};
  const add = (k, kb) => (kinds[k] = (kinds[k] ?? 0) + kb / 1024);
  const cages = [];
  let threadHeaps = 0;
  for (let i = 0; i < maps.length; ) {
    const m = maps[i];
    if (m.path) {
      add(fileKind(m.path), m.pss);
      i += 1;
      continue;
    }
    const heap = threadHeapAt(maps, i);
    if (heap) {
      add('malloc_thread_heaps', m.pss);
      threadHeaps += 1;
      i += heap;
      continue;
    }
    let j = i;
    let pss = 0;
    while (j < maps.length && !maps[j].path && (j === i || maps[j].start === maps[j - 1].end) && !threadHeapAt(maps, j)) pss += maps[j++].pss;
    const kind = anonymousKind(maps[j - 1].end - m.start);
    add(kind, pss);
    if (kind === 'cages') cages.push(pss / 1024);
    i = j;
  }
  const bySize = SIZES.map(([label]) => ({ label, count: 0, mb: 0 }));
  for (const m of maps) {
    const row = bySize[SIZES.findIndex(([, below]) => m.end - m.start < below)];
    row.count += 1;
    row.mb += m.pss / 1024;
  }
  return { kinds, cages: cages.sort((a, b) => b - a), threadHeaps, mappings: maps.length, bySize };
}

/**
 * The live native allocations the engine's sampling heap profiler holds for `page` (started with
 * `startSampling`: only what was allocated since), and the size of V8's heap it reports beside them, in MB.
 */
export async function liveSampled(page) {
  const { profile } = await page.send('Memory.getSamplingProfile');
  const v8 = profile.samples.filter((s) => s.stack.length === 1 && s.stack[0] === '<V8 Heap>');
  const sum = (xs) => xs.reduce((a, s) => a + s.total, 0) / MB;
  return { native: sum(profile.samples) - sum(v8), v8: sum(v8) };
}

/** Starts the engine's sampling of the native allocations in `page`'s renderer: one in about 128 KB allocated. */
export const startSampling = (page) => page.send('Memory.startSampling', { samplingInterval: 131072 });

/** One line for a report. */
export function describeBreakdown(b, live) {
  const mb = (x) => (x ?? 0).toFixed(1);
  const k = b.kinds;
  return (
    `partition_alloc ${mb(k.partition_alloc)}, cages ${b.cages.map(mb).join(' + ') || '0'} (V8 isolates and blink_gc), ` +
    `malloc ${mb((k.malloc_main_heap ?? 0) + (k.malloc_thread_heaps ?? 0))} (main ${mb(k.malloc_main_heap)}, ${b.threadHeaps} thread heaps ${mb(k.malloc_thread_heaps)}), ` +
    `other anonymous ${mb(k.other_anonymous)} (blocks mapped alone, thread stacks), shared memory ${mb(k.shared_memory)}, fonts ${mb(k.fonts)}, files ${mb(k.files)}, ` +
    `stacks ${mb(k.stacks_and_kernel)} MB; ` +
    (live ? `the engine's own count: V8 heap ${mb(live.v8)} MB, live native allocations sampled ${mb(live.native)} MB; ` : '') +
    `${b.mappings} mappings by size: ${b.bySize.map((r) => `${r.label} ${r.count} (${mb(r.mb)} MB)`).join(', ')}`
  );
}

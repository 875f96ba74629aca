// The memory of a process tree counted within the tree only. The kernel's Pss divides every page by the
// number of processes on the whole machine that map it, so other programs mapping the same libraries (other
// Qt WebEngine apps of other jobs on a shared machine) lower it. Here each resident page, found in
// /proc/PID/pagemap (which answers page frames to root only), is divided by the number of mappings of it
// inside the tree: what the tree's Pss would be if nothing else on the machine shared its pages.
//
//   node scripts/lib/tree_pss.mjs ROOT_PID   -> JSON {kernel_pss_kb, tree_pss_kb, rss_kb, distinct_kb, procs}
import { execFileSync } from 'node:child_process';
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

const PAGE = Number(execFileSync('getconf', ['PAGESIZE'], { encoding: 'utf8' }).trim());
// Entries of the page map read at once: a large mapping is read in pieces of this many pages.
const CHUNK = 65536;

/** The parent of process `pid` (its name, in parentheses, may hold spaces); throws when it is gone. */
export function parentPid(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

function childrenMap() {
  const kids = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const ppid = parentPid(d);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(d));
    } catch {
      // gone meanwhile
    }
  }
  return kids;
}

/** The process and all its descendants. */
export function processTree(root) {
  const kids = childrenMap();
  const out = [root];
  for (let i = 0; i < out.length; i += 1) out.push(...(kids.get(out[i]) ?? []));
  return out;
}

/** [start, end) of every mapping whose Rss is not 0, as BigInts (the top mappings pass 2^53). */
function residentRanges(pid) {
  const ranges = [];
  let current = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const first = line.split(' ', 1)[0];
    if (first.includes('-') && !first.includes(':')) {
      const [a, b] = first.split('-');
      current = [BigInt(`0x${a}`), BigInt(`0x${b}`)];
    } else if (line.startsWith('Rss:') && current && Number(line.split(/\s+/)[1]) > 0) {
      ranges.push(current);
    }
  }
  return ranges;
}

/** The page frames of every resident page of the process (a page mapped twice appears twice). */
function pageFrames(pid) {
  const out = [];
  const fd = openSync(`/proc/${pid}/pagemap`, 'r');
  try {
    const buf = Buffer.alloc(CHUNK * 8);
    for (const [start, end] of residentRanges(pid)) {
      const pages = Number((end - start) / BigInt(PAGE));
      for (let done = 0; done < pages; done += CHUNK) {
        const n = Math.min(CHUNK, pages - done);
        const at = (start / BigInt(PAGE) + BigInt(done)) * 8n;
        const got = readSync(fd, buf, 0, n * 8, at);
        for (let i = 0; i + 8 <= got; i += 8) {
          const high = buf.readUInt32LE(i + 4);
          // Bit 63: present; bits 0 to 54: the page frame number.
          if (high & 0x80000000) out.push(buf.readUInt32LE(i) + (high & 0x7fffff) * 2 ** 32);
        }
      }
    }
  } finally {
    closeSync(fd);
  }
  return out;
}

/** The kernel's zero page among `frames` (it counts in neither the kernel's Rss nor its Pss). */
function zeroPages(frames) {
  const zero = new Set();
  let fd;
  try {
    fd = openSync('/proc/kpageflags', 'r');
  } catch {
    return zero;
  }
  try {
    const flags = Buffer.alloc(8);
    for (const frame of frames) {
      readSync(fd, flags, 0, 8, BigInt(frame) * 8n);
      if (flags.readUInt32LE(0) & (1 << 24)) zero.add(frame);
    }
  } finally {
    closeSync(fd);
  }
  return zero;
}

/** The tree's memory in kB: the kernel's Pss and Rss summed, and the Pss counted within the tree. */
export function treePss(root) {
  const perProcess = [];
  let kernelPss = 0;
  let rss = 0;
  for (const pid of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const frames = pageFrames(pid);
      perProcess.push(frames);
      for (const line of rollup.split('\n')) {
        if (line.startsWith('Pss:')) kernelPss += Number(line.split(/\s+/)[1]);
        else if (line.startsWith('Rss:')) rss += Number(line.split(/\s+/)[1]);
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  const count = new Map();
  for (const frames of perProcess) for (const f of frames) count.set(f, (count.get(f) ?? 0) + 1);
  const zero = zeroPages([...count].filter(([, c]) => c > 1).map(([f]) => f));
  let pages = 0;
  for (const frames of perProcess) for (const f of frames) if (!zero.has(f)) pages += 1 / count.get(f);
  const kb = PAGE / 1024;
  return {
    kernel_pss_kb: kernelPss,
    tree_pss_kb: Math.round(pages * kb),
    rss_kb: rss,
    distinct_kb: (count.size - zero.size) * kb,
    procs: perProcess.length,
  };
}

if (import.meta.filename === process.argv[1]) {
  const root = Number(process.argv[2]);
  if (!(root > 0)) {
    console.error('usage: node scripts/lib/tree_pss.mjs ROOT_PID');
    process.exit(2);
  }
  console.log(JSON.stringify(treePss(root)));
}

const ARENA_HEAP = 1n << 26n;

/**
 * The allocator heaps of the process's threads besides the main one: glibc maps each at a 64 MB boundary,
 * 64 MB long, the part in use readable and writable and the rest inaccessible.
 */
export function threadHeaps(pid) {
  const maps = readFileSync(`/proc/${pid}/maps`, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [range, perms, , , inode, path] = line.split(/\s+/);
      const [a, b] = range.split('-').map((x) => BigInt(`0x${x}`));
      return { a, b, perms, anonymous: inode === '0' && !path };
    });
  let heaps = 0;
  for (let i = 0; i + 1 < maps.length; i += 1) {
    const [used, rest] = [maps[i], maps[i + 1]];
    if (used.anonymous && rest.anonymous && used.a % ARENA_HEAP === 0n && used.perms.startsWith('rw') &&
        rest.perms.startsWith('---') && rest.a === used.b && rest.b - used.a === ARENA_HEAP)
      heaps += 1;
  }
  return heaps;
}

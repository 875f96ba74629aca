// The save of a large report export in the real host: a report PDF of 10,000, 25,000 and 50,000 rows made by
// the reports page's own PDF writer, saved through the host's save dialog (answered at once) and its file
// write. Printed per size: the time from the dialog's answer to the file complete on the disk (the write's
// answer, after which the file is checked byte for byte), and the page's longest busy stretch meanwhile,
// both as the browser's longest long task (reported from 50 ms) and as the longest gap between turns of a
// task loop. Targets at 10,000 rows: under 1 s, no task over 100 ms; the cost should grow in line with the
// size. Usage: node scripts/bench-save.mjs HOST_BINARY [--rounds N]
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { anyPage, hostInstance } from './lib/host_e2e.mjs';
import { giveBytes, saveThroughDialog, sha256 } from './lib/save_files.mjs';
import { reportPdfs } from '../web/scripts/lib/reportPdf.mjs';

const binary = process.argv[2];
const roundsAt = process.argv.indexOf('--rounds');
const ROUNDS = roundsAt > 0 ? Number(process.argv[roundsAt + 1]) : 5;
const SIZES = [10000, 25000, 50000];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const files = await reportPdfs(SIZES);
const host = hostInstance({ binary, artifacts: join(tmpdir(), 'qlm-bench-save'), name: 'bench-save' });
const folder = join(host.home, 'Downloads');
mkdirSync(folder, { recursive: true });
const rows = [];
try {
  host.start();
  const page = await host.attach('main', anyPage);
  for (const [k, bytes] of files.entries()) {
    await giveBytes(page, bytes);
    const runs = [];
    for (let r = 0; r < ROUNDS; r++) {
      const path = join(folder, `relatorio-${SIZES[k]}-${r}.pdf`);
      const run = await saveThroughDialog(page, {
        defaultPath: `relatorio-${SIZES[k]}-${r}.pdf`,
        filters: [{ name: 'PDF', extensions: ['pdf'] }],
        answerPath: path,
      });
      if (!run.ok) throw new Error(`the save failed: ${run.error}`);
      if (sha256(readFileSync(run.path)) !== sha256(bytes)) throw new Error(`${run.path} differs from the PDF`);
      rmSync(run.path);
      runs.push(run);
    }
    rows.push({
      rows: SIZES[k],
      mib: bytes.length / (1 << 20),
      ms: median(runs.map((r) => r.ms)),
      worstMs: Math.max(...runs.map((r) => r.ms)),
      longTask: Math.max(...runs.map((r) => r.longTaskMs)),
      gap: Math.max(...runs.map((r) => r.longestGapMs)),
    });
  }
} finally {
  await host.stop();
}
console.log(`Report PDF saved in the real host, dialog answered to file on disk (median of ${ROUNDS}; page's longest busy stretch over all runs)`);
for (const r of rows) {
  const task = r.longTask > 0 ? `${r.longTask.toFixed(0)} ms` : 'none (< 50 ms)';
  console.log(
    `  ${String(r.rows).padStart(6)} rows, ${r.mib.toFixed(1).padStart(5)} MiB: ${r.ms.toFixed(0).padStart(5)} ms` +
      ` (worst ${r.worstMs.toFixed(0)} ms, ${((r.ms * 10000) / r.rows).toFixed(0)} ms per 10,000 rows);` +
      ` longest long task ${task}, longest gap ${r.gap.toFixed(0)} ms`,
  );
}
console.log('How to read these figures, and the latest ones: docs/performance.md');

import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Plugin } from 'vite';

// The emoji picker reads its list (Portuguese names) from a file of its own when it first opens; the English
// list the package registers would put about 190 KB into the one script that every start parses, so the
// package's list module is built empty.
const emojiListOutOfTheScript: Plugin = {
  name: 'qlm-emoji-list-out-of-the-script',
  enforce: 'pre',
  load(id) {
    if (!/emoji-picker-react[\\/]dist[\\/]esm[\\/]chunks[\\/][^\\/]+\.mjs$/.test(id)) return null;
    const text = readFileSync(id, 'utf8');
    if (!text.includes('// src/data/emojis.ts')) return null;
    const name = /export \{ (\w+) \}/.exec(text)?.[1] ?? 'emojis_default';
    return `const empty = { categories: {}, emojis: {} };\nexport { empty as ${name} };\n`;
  },
};

// The all-ASCII script writes every accented letter of the Portuguese texts as a six-byte \u00XX escape. Below
// U+0100 the four-byte \xXX escape means the same in strings, templates and regular expressions, which are the
// only places the minifier writes such escapes; an escaped backslash before it is text, not an escape. The
// result is checked to still parse, so an escape anywhere else fails the build instead of the start.
const shortLatinEscapes: Plugin = {
  name: 'qlm-short-latin-escapes',
  apply: 'build',
  // After the minifier, which is what writes the escapes.
  generateBundle(_options, bundle) {
    for (const chunk of Object.values(bundle)) {
      if (chunk.type !== 'chunk') continue;
      const out = chunk.code.replace(/(?<!\\)((?:\\\\)*)\\u00([0-9a-fA-F]{2})/g, '$1\\x$2');
      if (out === chunk.code) continue;
      const dir = mkdtempSync(join(tmpdir(), 'qlm-escapes-'));
      try {
        writeFileSync(join(dir, 'chunk.mjs'), out);
        const check = spawnSync(process.execPath, ['--check', join(dir, 'chunk.mjs')], { encoding: 'utf8' });
        if (check.status !== 0) this.error(`the script with short escapes does not parse:\n${check.stderr}`);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
      chunk.code = out;
    }
  },
};

export default defineConfig({
  plugins: [react(), emojiListOutOfTheScript, shortLatinEscapes],
  base: '/',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'chrome102',
    cssTarget: 'chrome102',
    cssCodeSplit: false,
    // One script and no code splitting: there is nothing to preload, and Chromium 102 has modulepreload anyway.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        // An all-ASCII script is kept by the engine one byte per character instead of two (every window,
        // the toasts included, holds its text) and is scanned faster; a handful of typographic characters
        // would otherwise make the whole text two-byte. QLM_BENCH_NAMES keeps the functions' names, for the
        // dashboards bench's CPU profile.
        minify: { compress: true, mangle: !process.env.QLM_BENCH_NAMES, codegen: { asciiOnly: true } },
        // The host embeds exactly these names: one script, one style sheet, the logo.
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: (info) =>
          (info.names?.[0] ?? '').endsWith('.css')
            ? 'assets/index-[hash][extname]'
            : 'assets/[name]-[hash][extname]',
      },
    },
  },
  // QLM_BENCH_TIMES: React's profiling build, whose fibers carry their render times, for the dashboards bench's
  // --renders (a bench build only; it draws a little slower than the real one).
  resolve: process.env.QLM_BENCH_TIMES ? { alias: { 'react-dom/client': 'react-dom/profiling' } } : undefined,
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  test: {
    environment: 'jsdom',
    globals: false,
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}', 'devserver/**/*.test.ts'],
    restoreMocks: true,
    // A two-core machine running the suite beside the browser runs is slow to first render; a test that
    // only waits on the machine must not fail for it. Tests never assert times.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});

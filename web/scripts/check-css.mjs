#!/usr/bin/env node
/* global console, process */
// Fails when the built style sheet uses CSS that the embedded web view (Chromium 102) does not
// understand: color-mix(), oklch(), :has() or nested rules. Chromium drops such rules silently,
// so the breakage would otherwise only show as wrong colours or missing styles.
//
// Usage: node scripts/check-css.mjs [file.css ...]   (default: ../dist/assets/index-*.css)

import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const FORBIDDEN_FUNCTIONS = [
  ['color-mix(', 'color-mix()'],
  ['oklch(', 'oklch()'],
  [':has(', ':has()'],
];

/** Replaces comments and the insides of strings and url() by blanks, keeping offsets. */
function blankOutOpaque(css) {
  let out = '';
  let i = 0;
  while (i < css.length) {
    const ch = css[i];
    if (ch === '/' && css[i + 1] === '*') {
      const end = css.indexOf('*/', i + 2);
      const stop = end < 0 ? css.length : end + 2;
      out += ' '.repeat(stop - i);
      i = stop;
    } else if (ch === '"' || ch === "'") {
      let j = i + 1;
      while (j < css.length && css[j] !== ch) j += css[j] === '\\' ? 2 : 1;
      const stop = Math.min(j + 1, css.length);
      out += ch + ' '.repeat(Math.max(0, stop - i - 2)) + (stop - i > 1 ? ch : '');
      i = stop;
    } else if (css.startsWith('url(', i) && !/^url\(\s*["']/.test(css.slice(i, i + 64))) {
      const end = css.indexOf(')', i);
      const stop = end < 0 ? css.length : end + 1;
      out += 'url(' + ' '.repeat(Math.max(0, stop - i - 5)) + ')';
      i = stop;
    } else {
      out += ch;
      i += 1;
    }
  }
  return out;
}

/** Line and column (1-based) of an offset, for the report. */
function position(css, offset) {
  const before = css.slice(0, offset);
  const line = before.split('\n').length;
  return `${line}:${offset - before.lastIndexOf('\n')}`;
}

/** An escaped character is part of a name (a class such as `[&::-webkit-scrollbar]:hidden`), not syntax. */
function isEscaped(text, at) {
  let slashes = 0;
  for (let j = at - 1; j >= 0 && text[j] === '\\'; j -= 1) slashes += 1;
  return slashes % 2 === 1;
}

/** Every use of CSS that Chromium 102 lacks, as "line:col what". */
export function findProblems(css) {
  const text = blankOutOpaque(css);
  const lower = text.toLowerCase();
  const problems = [];
  for (const [needle, name] of FORBIDDEN_FUNCTIONS) {
    for (let at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, at + 1)) {
      problems.push(`${position(css, at)} ${name}`);
    }
  }
  // Nesting: a block opened inside a style rule's declarations. At-rules that hold rules
  // (@media, @supports, @layer, @container, @keyframes …) may hold blocks; style rules may not.
  const stack = [];
  let preludeStart = 0;
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    if (ch === '{') {
      const prelude = text.slice(preludeStart, i).trim();
      const parent = stack[stack.length - 1];
      if (parent === 'style') {
        problems.push(`${position(css, i)} nested rule "${prelude.slice(0, 60)}"`);
      }
      if (parent === 'keyframes') stack.push('keyframe');
      else if (/^@(-[a-z]+-)?keyframes\b/i.test(prelude)) stack.push('keyframes');
      else if (prelude.startsWith('@'))
        stack.push(/^@(font-face|page|property)\b/i.test(prelude) ? 'style' : 'group');
      else stack.push('style');
      preludeStart = i + 1;
    } else if (ch === '}') {
      stack.pop();
      preludeStart = i + 1;
    } else if (ch === ';') {
      preludeStart = i + 1;
    } else if (
      ch === '&' &&
      !isEscaped(text, i) &&
      stack[stack.length - 1] !== 'style' &&
      stack[stack.length - 1] !== 'keyframe'
    ) {
      problems.push(`${position(css, i)} nesting selector "&"`);
    }
  }
  return problems;
}

function defaultFiles() {
  const assets = resolve(dirname(fileURLToPath(import.meta.url)), '../../dist/assets');
  let names;
  try {
    names = readdirSync(assets);
  } catch {
    return [];
  }
  return names.filter((n) => /^index-.*\.css$/.test(n)).map((n) => join(assets, n));
}

function main(argv) {
  const files = argv.length > 0 ? argv : defaultFiles();
  if (files.length === 0) {
    console.error('check-css: no built style sheet found (run `npm run build` first)');
    return 1;
  }
  let failed = false;
  for (const file of files) {
    const problems = findProblems(readFileSync(file, 'utf8'));
    if (problems.length > 0) {
      failed = true;
      console.error(`check-css: ${file} uses CSS that Chromium 102 lacks:`);
      for (const p of problems) console.error(`  ${p}`);
    } else {
      console.log(`check-css: ${file} ok`);
    }
  }
  return failed ? 1 : 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}

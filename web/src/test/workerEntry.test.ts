// @vitest-environment node
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const SRC = fileURLToPath(new URL('..', import.meta.url));

function resolveLocal(from: string, specifier: string): string | null {
  const base = join(dirname(from), specifier);
  for (const candidate of [
    base,
    `${base}.ts`,
    `${base}.tsx`,
    join(base, 'index.ts'),
    join(base, 'index.tsx'),
  ])
    if (/\.tsx?$/.test(candidate) && existsSync(candidate)) return candidate;
  return null;
}

function hasJsx(node: ts.Node): boolean {
  if (ts.isJsxElement(node) || ts.isJsxSelfClosingElement(node) || ts.isJsxFragment(node)) return true;
  return ts.forEachChild(node, hasJsx) ?? false;
}

/**
 * What a file imports that the build keeps and the one script evaluates as soon as it starts: its import
 * and export declarations that carry a value (a type-only one is erased), the JSX runtime where it writes
 * JSX, and no `import()` (the script evaluates that module only when the call runs).
 */
function staticImports(file: string): string[] {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
  const out: string[] = file.endsWith('.tsx') && hasJsx(source) ? ['react/jsx-runtime'] : [];
  for (const statement of source.statements) {
    let specifier: ts.Expression | undefined;
    if (ts.isImportDeclaration(statement)) {
      const clause = statement.importClause;
      const named = clause?.namedBindings;
      const onlyTypes =
        clause?.isTypeOnly ||
        (clause &&
          !clause.name &&
          named &&
          ts.isNamedImports(named) &&
          named.elements.every((e) => e.isTypeOnly));
      if (!onlyTypes) specifier = statement.moduleSpecifier;
    } else if (ts.isExportDeclaration(statement) && !statement.isTypeOnly) {
      specifier = statement.moduleSpecifier;
    }
    if (specifier && ts.isStringLiteral(specifier) && !specifier.text.endsWith('.css'))
      out.push(specifier.text);
  }
  return out;
}

/** Every package the entry's static imports reach, each with the chain of files that leads to it. */
function packagesReached(entry: string): Map<string, string[]> {
  return walk(entry).packages;
}

function filesReached(entry: string): string[] {
  return [...walk(entry).via.keys()].map((file) => relative(SRC, file));
}

function walk(entry: string) {
  const via = new Map<string, string | null>([[entry, null]]);
  const packages = new Map<string, string[]>();
  const chain = (file: string) => {
    const out: string[] = [];
    for (let at: string | null = file; at; at = via.get(at) ?? null) out.unshift(relative(SRC, at));
    return out;
  };
  for (const file of via.keys()) {
    for (const specifier of staticImports(file)) {
      if (!specifier.startsWith('.')) {
        if (!packages.has(specifier)) packages.set(specifier, chain(file));
        continue;
      }
      const next = resolveLocal(file, specifier);
      if (next && !via.has(next)) via.set(next, file);
    }
  }
  return { via, packages };
}

describe("the hub worker's start", () => {
  // The worker runs the page's one script: whatever main.tsx imports statically, React and the boot among
  // them, the worker evaluates and keeps for the app's life beside the page's own copy.
  it("evaluates no package and not the page's hub client, only the relay and what it needs", () => {
    expect(Object.fromEntries(packagesReached(join(SRC, 'main.tsx')))).toEqual({});
    expect(filesReached(join(SRC, 'main.tsx'))).not.toContain('realtime/coordinationClient.ts');
  });

  it('still reaches the relay (the walk follows the imports)', () => {
    expect(staticImports(join(SRC, 'main.tsx'))).toContain('./realtime/hubWorker');
    expect(Object.keys(Object.fromEntries(packagesReached(join(SRC, 'shell/boot/boot.ts'))))).toEqual(
      expect.arrayContaining(['react', 'react-dom/client']),
    );
  });
});

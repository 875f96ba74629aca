import importX, { createNodeResolver } from 'eslint-plugin-import-x';

/**
 * Fails on any import circle among the given files. A circle makes a module's exports depend on which of
 * its members is loaded first: one reads another's binding before it is set, and the order changes with
 * whoever imports first. Type-only imports vanish from the build and are not counted.
 */
export function importCycles(files, extensions) {
  return {
    files,
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': extensions,
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ extensions })],
    },
    rules: { 'import-x/no-cycle': 'error' },
  };
}

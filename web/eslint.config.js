import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// Chromium 102 (the embedded web view) lacks these; a polyfill-free build must not call them.
const NEWER_THAN_CHROMIUM_102 = [
  ['toSorted', 'Array.prototype.toSorted'],
  ['toReversed', 'Array.prototype.toReversed'],
  ['toSpliced', 'Array.prototype.toSpliced'],
  ['withResolvers', 'Promise.withResolvers'],
  ['groupBy', 'Object.groupBy / Map.groupBy'],
  ['canParse', 'URL.canParse'],
  ['fromAsync', 'Array.fromAsync'],
];

export default tseslint.config(
  { ignores: ['dist', 'node_modules', 'public', 'test-results'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      'no-restricted-properties': [
        'error',
        ...NEWER_THAN_CHROMIUM_102.map(([property, name]) => ({
          property,
          message: `${name} is missing in Chromium 102.`,
        })),
        {
          object: 'AbortSignal',
          property: 'timeout',
          message: 'AbortSignal.timeout is missing in Chromium 102.',
        },
        { object: 'AbortSignal', property: 'any', message: 'AbortSignal.any is missing in Chromium 102.' },
      ],
    },
  },
);

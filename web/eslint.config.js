import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import boundaries from 'eslint-plugin-boundaries';
import compat from 'eslint-plugin-compat';
import jsxA11y from 'eslint-plugin-jsx-a11y';
import { importCycles } from './eslint.cycles.js';

// Chromium 102 (the embedded web view) lacks these; a polyfill-free build must not call them.
const NEWER_THAN_CHROMIUM_102 = [
  ['toSorted', 'Array.prototype.toSorted'],
  ['toReversed', 'Array.prototype.toReversed'],
  ['toSpliced', 'Array.prototype.toSpliced'],
  ['withResolvers', 'Promise.withResolvers'],
  ['groupBy', 'Object.groupBy / Map.groupBy'],
  ['canParse', 'URL.canParse'],
  ['fromAsync', 'Array.fromAsync'],
  ['with', 'Array.prototype.with'],
  ['union', 'Set.prototype.union'],
  ['intersection', 'Set.prototype.intersection'],
  ['difference', 'Set.prototype.difference'],
  ['symmetricDifference', 'Set.prototype.symmetricDifference'],
  ['isSubsetOf', 'Set.prototype.isSubsetOf'],
  ['isSupersetOf', 'Set.prototype.isSupersetOf'],
  ['isDisjointFrom', 'Set.prototype.isDisjointFrom'],
  ['isWellFormed', 'String.prototype.isWellFormed'],
  ['toWellFormed', 'String.prototype.toWellFormed'],
  ['startViewTransition', 'document.startViewTransition'],
];

// The web UI's layers, lowest first (the README's layout table). A folder imports only its own layer and
// the ones below it; the features share one layer and may use each other; tests and their helpers may reach
// anything; App.tsx and main.tsx, above them all, stand outside the layers.
export const LAYERS = [
  ['core', ['core']],
  ['session', ['session']],
  ['realtime', ['realtime']],
  ['auth', ['auth']],
  ['feature', ['phone', 'chat', 'agent', 'supervisor', 'reports']],
  ['shell', ['shell']],
];

const layerElements = LAYERS.flatMap(([type, folders]) =>
  folders.map((folder) => ({ type, pattern: `src/${folder}` })),
);

const layerPolicies = LAYERS.map(([type], index) => ({
  from: { element: { type } },
  allow: [...LAYERS.slice(0, index + 1).map(([lower]) => lower), 'assets'].map((lower) => ({
    to: { element: { type: lower } },
  })),
}));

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
  {
    // Screens that keyboards and screen readers can use: the accessibility rules of the plug-in, on the UI's
    // own elements (a component's props such as `role` on a participant card are not ARIA).
    files: ['src/**/*.tsx'],
    ignores: ['src/**/*.test.tsx', 'src/test/**'],
    ...jsxA11y.flatConfigs.recommended,
    rules: {
      ...jsxA11y.flatConfigs.recommended.rules,
      'jsx-a11y/aria-role': ['error', { ignoreNonDOM: true }],
      // The filter fields are labelled by the label around them.
      'jsx-a11y/label-has-associated-control': ['error', { controlComponents: ['FilterInput'], depth: 3 }],
      // The sign-in, reset and new-conversation screens put the caret in their first field on purpose: it is
      // the one thing there to do, and the caret is announced with the field's name.
      'jsx-a11y/no-autofocus': 'off',
      // The recordings (voicemail, voice notes, a survey's voice comment) are people's voices with no
      // caption file to give.
      'jsx-a11y/media-has-caption': 'off',
    },
  },
  {
    // Web APIs by the browser data of the "browserslist" of package.json (the embedded Chromium 102):
    // what the code calls on globals and constructors; the instance methods above it cannot see.
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}', 'src/test/**'],
    plugins: { compat },
    rules: { 'compat/compat': 'error' },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}', 'src/test/**'],
    plugins: { boundaries },
    settings: {
      'boundaries/elements': [...layerElements, { type: 'assets', pattern: 'src/assets' }],
      'boundaries/include': ['src/**/*'],
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js', '.css'] } },
    },
    rules: {
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          message:
            'The {{ from.element.type }} layer must not import the {{ to.element.type }} layer: a lower layer never imports a higher one.',
          policies: layerPolicies,
        },
      ],
    },
  },
  importCycles(['src/**/*.{ts,tsx}'], ['.ts', '.tsx', '.js']),
);

/** A colour token held as "r g b" in a custom property, so any utility can put an opacity on it. */
const token = (name) => `rgb(var(--c-${name}) / <alpha-value>)`;
/** A colour that is the same in both themes. */
const fixed = (r, g, b) => `rgb(${r} ${g} ${b} / <alpha-value>)`;

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  // Dark utilities apply on the element carrying the attribute and everything inside it.
  darkMode: ['selector', '[data-theme="dark"]'],
  // The program's own classes are used from markup that other features build at run time
  // (and from text the content scan cannot see), so they are always emitted.
  safelist: ['qlm-kbd', 'qlm-chip', 'is-active', 'animate-qlm-ring', 'qlm-alert-blink', 'no-scrollbar'],
  theme: {
    extend: {
      colors: {
        app: token('app'),
        surface: { DEFAULT: token('surface'), 2: token('surface-2'), 3: token('surface-3') },
        hover: token('hover'),
        selected: token('selected'),
        chrome: { DEFAULT: token('chrome'), 2: token('chrome-2'), line: token('chrome-line') },
        line: { DEFAULT: token('line'), strong: token('line-strong') },
        fg: { DEFAULT: token('fg'), 2: token('fg-2'), 3: token('fg-3') },
        ok: { DEFAULT: token('ok'), soft: token('ok-soft') },
        warn: { DEFAULT: token('warn'), soft: token('warn-soft') },
        danger: { DEFAULT: token('danger'), soft: token('danger-soft') },
        info: { DEFAULT: token('info'), soft: token('info-soft') },
        // Merged into the default orange scale: orange-100 … orange-900 stay available.
        orange: { DEFAULT: token('orange'), soft: token('orange-soft') },
        primary: {
          50: fixed(238, 244, 255),
          200: fixed(185, 210, 255),
          300: fixed(143, 181, 255),
          400: fixed(59, 158, 255),
          500: fixed(0, 102, 255),
          600: fixed(0, 85, 238),
          700: fixed(0, 70, 196),
          900: fixed(11, 42, 111),
        },
        call: {
          green: fixed(34, 197, 94),
          'green-600': fixed(22, 163, 74),
          red: fixed(239, 68, 68),
          'red-600': fixed(220, 38, 38),
        },
      },
      // A bare `border` draws in the line token rather than Tailwind's grey.
      borderColor: { DEFAULT: token('line') },
      boxShadow: {
        card: 'var(--sh-card)',
        pop: 'var(--sh-pop)',
        dock: 'var(--sh-dock)',
      },
      fontFamily: {
        sans: [
          'Inter',
          'system-ui',
          '-apple-system',
          'BlinkMacSystemFont',
          '"Segoe UI"',
          'Roboto',
          '"Noto Sans"',
          'Ubuntu',
          'Cantarell',
          '"Helvetica Neue"',
          'sans-serif',
        ],
        mono: ['"JetBrains Mono"', 'Consolas', 'monospace'],
      },
      keyframes: {
        'qlm-ring': {
          '0%': { boxShadow: '0 0 0 0 #0066ff73' },
          '100%': { boxShadow: '0 0 0 14px #0066ff00' },
        },
        'qlm-slide-in': {
          '0%': { transform: 'translateX(110%)', opacity: '0' },
          '100%': { transform: 'translateX(0)', opacity: '1' },
        },
      },
      animation: {
        'qlm-ring': 'qlm-ring 1.4s ease-out infinite',
        'qlm-slide-in': 'qlm-slide-in 220ms ease-out',
      },
    },
  },
  plugins: [],
  // The utilities' variables (transforms, rings, shadows, filters) are given their defaults only on the
  // elements whose classes use them, not on every element and its ::before and ::after: the engine then works
  // out about 40 fewer custom properties for each element it styles, which was a third of the style time of
  // opening a conversation.
  experimental: { optimizeUniversalDefaults: true },
};

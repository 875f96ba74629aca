import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// Vitest runs without globals, so Testing Library cannot register its own cleanup.
afterEach(() => cleanup());

// Pages load when their route opens; on a busy machine the first one can take longer than the one second
// the waiting queries give by default. Tests never assert times, so a longer wait only costs a failing run.
configure({ asyncUtilTimeout: 5_000 });

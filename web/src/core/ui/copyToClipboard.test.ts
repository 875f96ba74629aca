import { expect, it, vi } from 'vitest';
import { copyToClipboard } from './copyToClipboard';

it('copyToClipboard falls back to the copy command without the clipboard interface', async () => {
  const original = navigator.clipboard;
  Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
  const exec = vi.fn(() => true);
  Object.defineProperty(document, 'execCommand', { value: exec, configurable: true });
  expect(await copyToClipboard('+5511912345678')).toBe(true);
  expect(exec).toHaveBeenCalledWith('copy');
  expect(document.querySelector('textarea')).toBeNull();
  Object.defineProperty(navigator, 'clipboard', { value: original, configurable: true });
});

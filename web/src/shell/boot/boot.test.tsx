import { act } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installHostStub } from '../../test/hostStub';
import type { Root } from 'react-dom/client';
import { boot } from './boot';

let host: ReturnType<typeof installHostStub>;
const mounts: string[] = [];

function Probe() {
  useEffect(() => {
    mounts.push('mount');
    return () => void mounts.push('unmount');
  }, []);
  return <p id="text">Texto comum</p>;
}

const Empty = () => null;

const roots: Root[] = [];
const bootRoot = (...args: Parameters<typeof boot>) => {
  const root = boot(...args);
  roots.push(root);
  return root;
};

beforeEach(() => {
  host = installHostStub();
});

// A root left mounted would keep rendering after the test environment is gone.
afterEach(() => {
  act(() => roots.splice(0).forEach((r) => r.unmount()));
});

describe('boot', () => {
  it('logs the boot and renders the root in strict mode', async () => {
    const container = document.createElement('div');
    document.body.appendChild(container);
    await act(async () => void bootRoot(Probe, container));
    expect(host.find('app_boot')).toEqual([{ level: 3, message: 'app_boot' }]);
    expect(container.querySelector('#text')?.textContent).toBe('Texto comum');
    // Strict mode runs every effect twice in development: a root outside it would mount once.
    expect(mounts).toEqual(['mount', 'unmount', 'mount']);
  });

  it.each([
    ['<p>texto</p>', 'p', true],
    ['<button><span>ícone</span></button>', 'span', true],
    ['<input value="a" />', 'input', false],
    ['<textarea></textarea>', 'textarea', false],
    ['<div contenteditable="true"><b>editável</b></div>', 'b', false],
    ['<div contenteditable="false"><b>fixo</b></div>', 'b', true],
    ['<label><input /></label>', 'label', true],
  ])('a right click on %s is blocked: %s', (html, target, blocked) => {
    bootRoot(Empty, document.createElement('div'));
    document.body.innerHTML = html;
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.querySelector(target)!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(blocked);
  });

  it('logs a policy violation with what was blocked and where', () => {
    bootRoot(Empty, document.createElement('div'));
    const event = new Event('securitypolicyviolation', { bubbles: true });
    Object.assign(event, {
      violatedDirective: 'script-src-elem',
      blockedURI: 'https://cdn.example.com/x.js',
      sourceFile: 'app://localhost/assets/index.js',
      lineNumber: 12,
      sample: '',
    });
    document.dispatchEvent(event);
    expect(host.find('csp_violation').map((l) => [l.level, JSON.parse(l.message.slice(14))])).toEqual([
      [
        4,
        {
          directive: 'script-src-elem',
          blocked_uri: 'https://cdn.example.com/x.js',
          source: 'app://localhost/assets/index.js',
          line: 12,
          sample: '',
        },
      ],
    ]);
  });
});

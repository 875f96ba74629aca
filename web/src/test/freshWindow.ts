import { vi } from 'vitest';
import { installHostStub } from './hostStub';

/** The protected credential store of a test window: a map behind the host's credentials plug-in. */
export function installVault(
  stub: ReturnType<typeof installHostStub>,
  entries: Record<string, string> = {},
): Map<string, string> {
  const vault = new Map(Object.entries(entries));
  stub.transport.handle('plugin:credentials|get', (a) => vault.get(String(a.name)) ?? null);
  stub.transport.handle('plugin:credentials|set', (a) => {
    vault.set(String(a.name), String(a.value));
    return null;
  });
  stub.transport.handle('plugin:credentials|delete', (a) => {
    vault.delete(String(a.name));
    return null;
  });
  return vault;
}

/**
 * A new document of the UI in the window `label`: local storage holds the persisted session `state` and the
 * vault the given secrets. Modules imported after this are evaluated afresh, for this document.
 */
export async function openFreshWindow({
  state,
  label = 'main',
  vault = {},
}: {
  state: Record<string, unknown>;
  label?: string;
  vault?: Record<string, string>;
}) {
  vi.resetModules();
  localStorage.setItem('qev-uc-auth', JSON.stringify({ state, version: 2 }));
  const host = await import('../core/host/index');
  const stub = installHostStub(label, host.setHostTransport);
  return { stub, vault: installVault(stub, vault) };
}

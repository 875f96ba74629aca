import { createElement, StrictMode, type ComponentType } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { appLog, installGlobalErrorHooks } from '../../core/log/appLog';

const EDITABLE = 'input, textarea, [contenteditable="true"]';

/** The native menu (copy, paste) stays where text is edited; elsewhere a right click does nothing. */
export function blockContextMenuOutsideText(event: MouseEvent): void {
  const target = event.target;
  if (target instanceof Element && target.closest(EDITABLE)) return;
  event.preventDefault();
}

export function logPolicyViolation(event: SecurityPolicyViolationEvent): void {
  appLog.warn('csp_violation', {
    directive: event.violatedDirective,
    blocked_uri: event.blockedURI,
    source: event.sourceFile,
    line: event.lineNumber,
    sample: event.sample,
  });
}

let installed = false;

/** Document-wide rules that hold on every path of every window. */
export function installDocumentRules(): void {
  if (installed) return;
  installed = true;
  document.addEventListener('contextmenu', blockContextMenuOutsideText);
  installGlobalErrorHooks();
  document.addEventListener('securitypolicyviolation', logPolicyViolation);
}

/** The last step of the script module, once every store has been created and restored. */
export function boot(
  Page: ComponentType,
  container: HTMLElement | null = document.getElementById('root'),
): Root {
  installDocumentRules();
  appLog.info('app_boot');
  if (!container) throw new Error('missing #root');
  const root = createRoot(container);
  root.render(createElement(StrictMode, null, createElement(Page)));
  return root;
}

import './index.css';
import { startHubRelay } from './realtime/hubWorker';

// Each root is loaded when its window asks for it: a toast window ("/toast") evaluates only its page, the
// main window the application. The build keeps one script; what a window never imports is never run.
// The hub's worker runs this same script: there it relays the hub's socket and nothing else, so the boot
// and React are imported only where there is a document, and this file writes no JSX of its own.
if (!('document' in globalThis)) startHubRelay();
else {
  const started = import('./shell/boot/boot');
  if (window.location.pathname === '/toast') {
    void Promise.all([started, import('./ToastApp')]).then(([{ boot }, { ToastApp }]) => boot(ToastApp));
  } else {
    void Promise.all([started, import('./App')]).then(([{ boot }, { App }]) => boot(App));
  }
  // The host's end-to-end checks drive the phone engine from outside; only they load it at start.
  if (window.__QLM_E2E__) {
    void import('./phone/engine/pageHook');
    // They raise toasts the way the subsystems do, before any sign-in loads the toast service.
    void import('./phone/toast/toastWindows');
    // They save an attachment the way the chat does, signed out.
    void import('./chat/composer/attachments/attachmentFiles');
  }
}

import './index.css';
import { boot } from './shell/boot/boot';
import { startHubRelay } from './realtime/hubWorker';

// Each root is loaded when its window asks for it: a toast window ("/toast") evaluates only its page, the
// main window the application. The build keeps one script; what a window never imports is never run.
// The hub's worker runs this same script: there it relays the hub's socket and nothing else.
if (!('document' in globalThis)) startHubRelay();
else {
  if (window.location.pathname === '/toast') {
    void import('./ToastApp').then(({ ToastApp }) => boot(<ToastApp />));
  } else {
    void import('./App').then(({ App }) => boot(<App />));
  }
  // The host's end-to-end checks drive the phone engine from outside; only they load it at start.
  if (window.__QLM_E2E__) {
    void import('./phone/engine/pageHook');
    // They raise toasts the way the subsystems do, before any sign-in loads the toast service.
    void import('./phone/toast/toastWindows');
  }
}

/**
 * End-to-end runs drive the engine from outside the page until a screen places calls. The flag is set
 * only by the test drivers (the host when started for its checks, or the browser run's init script).
 */
import { SipPhone } from './SipPhone';
import { usePhoneStore } from './phoneStore';
import { useTeamsPresenceStore } from './teamsPresenceStore';

declare global {
  interface Window {
    __qlmPhone?: unknown;
  }
}

if (typeof window !== 'undefined' && window.__QLM_E2E__) {
  window.__qlmPhone = { SipPhone, store: usePhoneStore, teamsPresence: useTeamsPresenceStore };
}

import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { useSessionStore } from '../session/sessionStore';
import { refreshAccessToken } from '../session/apiClient';
import { appLog } from '../core/log/appLog';
import {
  CoordinationClient,
  KICKED_MESSAGE,
  type CommandResponse,
  type CoordinationDeps,
  type HubFilter,
  type HubListener,
} from './coordinationClient';
import { workerSockets } from './hubWorker';

export interface CoordinationContextValue {
  connected: boolean;
  subscribe(events: string[], filter?: HubFilter): void;
  unsubscribe(events: string[]): void;
  on(key: string, callback: HubListener): void;
  off(key: string, callback: HubListener): void;
  sendCommand(command: string, params?: Record<string, unknown>): Promise<CommandResponse>;
}

const noop = () => undefined;

export const CoordinationContext = createContext<CoordinationContextValue>({
  connected: false,
  subscribe: noop,
  unsubscribe: noop,
  on: noop,
  off: noop,
  sendCommand: () => Promise.reject(new Error('No provider')),
});

export function useCoordination(): CoordinationContextValue {
  return useContext(CoordinationContext);
}

// One worker for the app's life, whatever the sign-ins. The development server serves each module apart, so
// a worker there would not run the relay: it keeps the page's own socket.
const hubSockets = import.meta.env.DEV ? undefined : workerSockets(appLog);

/** The client bound to this window's session store and REST client. */
export function sessionCoordinationDeps(): CoordinationDeps {
  return {
    getHubUrl: () => useSessionStore.getState().coordinationWS,
    getAccessToken: () => useSessionStore.getState().accessToken,
    refreshAccessToken,
    onSessionKicked: () => {
      const store = useSessionStore.getState();
      store.setSessionKickedMessage(KICKED_MESSAGE);
      // A refused refresh of the same ended session may have signed out first: the kick then only says why.
      if (store.accessToken) store.logout('coordination_session_kicked');
    },
    setPresenceMap: (map) => useSessionStore.getState().setPresenceMap(map),
    setPresence: (extension, state) => useSessionStore.getState().setPresence(extension, state),
    log: appLog,
    createSocket: hubSockets,
  };
}

/**
 * Owns the hub connection of the signed-in user: connects with the stored hub address and access token,
 * and starts over with a new socket whenever either changes (every token refresh presents the new token).
 */
export function CoordinationProvider({ children }: { children?: ReactNode }) {
  const [client] = useState(() => new CoordinationClient(sessionCoordinationDeps()));
  const [connected, setConnected] = useState(false);

  useEffect(() => {
    const stopWatching = client.onConnectedChange(setConnected);
    let { coordinationWS, accessToken } = useSessionStore.getState();
    client.connect();
    const unsubscribe = useSessionStore.subscribe((state) => {
      if (state.coordinationWS === coordinationWS && state.accessToken === accessToken) return;
      const onlyToken = state.coordinationWS === coordinationWS && !!state.accessToken;
      coordinationWS = state.coordinationWS;
      accessToken = state.accessToken;
      if (onlyToken) {
        client.tokenChanged();
        return;
      }
      client.close();
      client.connect();
    });
    return () => {
      unsubscribe();
      client.close();
      stopWatching();
    };
  }, [client]);

  const value = useMemo<CoordinationContextValue>(
    () => ({
      connected,
      subscribe: client.subscribe,
      unsubscribe: client.unsubscribe,
      on: client.on,
      off: client.off,
      sendCommand: client.sendCommand,
    }),
    [client, connected],
  );

  return <CoordinationContext.Provider value={value}>{children}</CoordinationContext.Provider>;
}

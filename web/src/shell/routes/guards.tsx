import type { ReactElement } from 'react';
import { Navigate } from 'react-router';
import { useSessionStore } from '../../session/sessionStore';

function useSignedIn(): boolean {
  // The selector runs on every change of the store, so a sign-in or sign-out re-renders the guard at once.
  return useSessionStore((s) => s.isAuthenticated());
}

export function RequireAuth({ children }: { children: ReactElement }) {
  return useSignedIn() ? children : <Navigate to="/login" replace />;
}

export function GuestOnly({ children }: { children: ReactElement }) {
  return useSignedIn() ? <Navigate to="/" replace /> : children;
}

import { CoordinationProvider } from '../../realtime/CoordinationProvider';
import { SessionShell } from './SessionShell';

/**
 * The hub provider is the shell's parent: everything in the shell can use the hub, the shell's own start-up
 * runs before the connection opens, and at sign-out the connection closes first.
 */
export function AppLayout() {
  return (
    <CoordinationProvider>
      <SessionShell />
    </CoordinationProvider>
  );
}

import { BrowserRouter } from 'react-router';
import { useThemeAttribute } from './session/useThemeAttribute';
import { useDeepLinkIntake, useQuitListener } from './shell/boot/rootListeners';
import { AppRoutes } from './shell/routes/AppRoutes';
import { TrayLogsActionHandler } from './shell/tray/TrayLogsActionHandler';

/** The root of every window: what must live as long as the window's document. */
export function App() {
  useThemeAttribute();
  useQuitListener();
  useDeepLinkIntake();
  return (
    <BrowserRouter>
      <TrayLogsActionHandler />
      <AppRoutes />
    </BrowserRouter>
  );
}

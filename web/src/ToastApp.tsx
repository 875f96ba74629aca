import { BrowserRouter } from 'react-router';
import { ToastWindowPage } from './phone/toast/ToastWindowPage';

/**
 * The root of a toast window: its one page and nothing else. The toast shares no memory with the main
 * window, so it loads none of the stores, engines or pages that the main window runs.
 */
export function ToastApp() {
  return (
    <BrowserRouter>
      <ToastWindowPage />
    </BrowserRouter>
  );
}

import { LOGO_URL } from './core/config';

export function App() {
  return (
    <main className="flex h-screen items-center justify-center" data-testid="app-root">
      <img src={LOGO_URL} alt="Quilmo Desktop" className="h-16 w-16" />
    </main>
  );
}

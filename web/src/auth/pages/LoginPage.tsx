export function LoginPage() {
  return <main className="flex h-screen items-center justify-center" data-page="LoginPage" />;
}

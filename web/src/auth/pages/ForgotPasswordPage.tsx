export function ForgotPasswordPage() {
  return <main className="flex h-screen items-center justify-center" data-page="ForgotPasswordPage" />;
}

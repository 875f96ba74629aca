export function ResetPasswordPage() {
  return <main className="flex h-screen items-center justify-center" data-page="ResetPasswordPage" />;
}

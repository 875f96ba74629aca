import { lazy, Suspense, type ReactNode } from 'react';
import { Route, Routes } from 'react-router';
import { LoginPage } from '../../auth/pages/LoginPage';
import { GALLERY_ENABLED } from '../../supervisor/gallery/galleryEnabled';
import { REPORTS_HARNESS_ENABLED } from '../../reports/harness/harnessEnabled';
import { RenderBoundary } from '../../core/ui/RenderBoundary';
import { GuestOnly, RequireAuth } from './guards';

// The sign-in page is the first screen and comes at once; every other page (and the signed-in shell with
// the phone engine and the hub) is loaded when its route first opens, so the start runs only what it shows.
// A new page: one `lazy(() => import(...).then((m) => ({ default: m.Page })))` here and its <Route> below.
const ToastWindowPage = lazy(() =>
  import('../../phone/toast/ToastWindowPage').then((m) => ({ default: m.ToastWindowPage })),
);
// The development pages only where they are on: the imports stay out of the host's build, and their code
// with them.
const GalleryPage = GALLERY_ENABLED
  ? lazy(() => import('../../supervisor/gallery/GalleryPage').then((m) => ({ default: m.GalleryPage })))
  : null;
const WidgetBench = GALLERY_ENABLED
  ? lazy(() => import('../../supervisor/gallery/WidgetBench').then((m) => ({ default: m.WidgetBench })))
  : null;
const ReportsHarnessPage = REPORTS_HARNESS_ENABLED
  ? lazy(() =>
      import('../../reports/harness/ReportsHarnessPage').then((m) => ({ default: m.ReportsHarnessPage })),
    )
  : null;
const ForgotPasswordPage = lazy(() =>
  import('../../auth/pages/ForgotPasswordPage').then((m) => ({ default: m.ForgotPasswordPage })),
);
const ResetPasswordPage = lazy(() =>
  import('../../auth/pages/ResetPasswordPage').then((m) => ({ default: m.ResetPasswordPage })),
);
const AppLayout = lazy(() => import('../layout/AppLayout').then((m) => ({ default: m.AppLayout })));
const HomeRedirect = lazy(() => import('./HomeRedirect').then((m) => ({ default: m.HomeRedirect })));
const SoftphoneHome = lazy(() => import('../home/SoftphoneHome').then((m) => ({ default: m.SoftphoneHome })));
const ChatPage = lazy(() => import('../../chat/ChatPage').then((m) => ({ default: m.ChatPage })));
const ContactsPage = lazy(() =>
  import('../../phone/contacts/ContactsPage').then((m) => ({ default: m.ContactsPage })),
);
const AgentPage = lazy(() => import('../../agent/session/AgentPage').then((m) => ({ default: m.AgentPage })));
const KnowledgePage = lazy(() => import('./KnowledgePage').then((m) => ({ default: m.KnowledgePage })));
const SupervisorPage = lazy(() => import('./SupervisorPage').then((m) => ({ default: m.SupervisorPage })));
const SettingsPage = lazy(() =>
  import('../settings/SettingsPage').then((m) => ({ default: m.SettingsPage })),
);

/**
 * A page that fails to draw shows a notice in its own place; the shell around it stays. Keyed by path, so
 * the notice of one path never stays on another path of the same page.
 */
function page(name: string, element: ReactNode, path = name) {
  return (
    <RenderBoundary key={path} name={name} className="h-full">
      {element}
    </RenderBoundary>
  );
}

/**
 * Every path of the UI. There is deliberately no catch-all: an unknown path shows an empty window, and
 * each signed-in page decides itself what a user without its feature sees.
 */
export function AppRoutes() {
  return (
    // Signed-in pages wait inside the shell (which keeps showing); this one covers the shell itself.
    <Suspense fallback={null}>
      <Routes>
        <Route path="/toast" element={page('ToastWindowPage', <ToastWindowPage />)} />
        {GalleryPage && <Route path="/dev/gallery" element={page('GalleryPage', <GalleryPage />)} />}
        {ReportsHarnessPage && (
          <Route path="/dev/reports" element={page('ReportsHarnessPage', <ReportsHarnessPage />)} />
        )}
        <Route path="/login" element={<GuestOnly>{page('LoginPage', <LoginPage />)}</GuestOnly>} />
        <Route
          path="/forgot-password"
          element={<GuestOnly>{page('ForgotPasswordPage', <ForgotPasswordPage />)}</GuestOnly>}
        />
        <Route
          path="/reset-password"
          element={<GuestOnly>{page('ResetPasswordPage', <ResetPasswordPage />)}</GuestOnly>}
        />
        <Route
          path="/"
          element={
            <RequireAuth>
              <AppLayout />
            </RequireAuth>
          }
        >
          <Route index element={page('HomeRedirect', <HomeRedirect />)} />
          <Route
            path="recents"
            element={page('SoftphoneHome', <SoftphoneHome mode="recents" />, 'recents')}
          />
          <Route
            path="voicemail"
            element={page('SoftphoneHome', <SoftphoneHome mode="voicemail" />, 'voicemail')}
          />
          {/* Keyed by scope: moving between the two discards the page's state. */}
          <Route
            path="chat"
            element={page('ChatPage', <ChatPage key="internal" scope="internal" />, 'chat')}
          />
          <Route
            path="social"
            element={page('ChatPage', <ChatPage key="external" scope="external" />, 'social')}
          />
          <Route path="contacts" element={page('ContactsPage', <ContactsPage />)} />
          <Route path="agent" element={page('AgentPage', <AgentPage />)} />
          <Route path="knowledge" element={page('KnowledgePage', <KnowledgePage />)} />
          <Route path="supervisor" element={page('SupervisorPage', <SupervisorPage />, 'supervisor')} />
          <Route
            path="supervisor/dashboard"
            element={page('SupervisorPage', <SupervisorPage view="dashboard" />, 'dashboard')}
          />
          <Route
            path="supervisor/history"
            element={page('SupervisorPage', <SupervisorPage view="history" />, 'history')}
          />
          <Route path="settings" element={page('SettingsPage', <SettingsPage />)} />
          {WidgetBench && <Route path="dev/bench" element={page('WidgetBench', <WidgetBench />)} />}
        </Route>
      </Routes>
    </Suspense>
  );
}

import { Route, Routes } from 'react-router';
import { AgentPage } from '../../agent/session/AgentPage';
import { ForgotPasswordPage } from '../../auth/pages/ForgotPasswordPage';
import { LoginPage } from '../../auth/pages/LoginPage';
import { ResetPasswordPage } from '../../auth/pages/ResetPasswordPage';
import { ChatPage } from '../../chat/ChatPage';
import { ContactsPage } from '../../phone/ContactsPage';
import { GalleryPage } from '../../supervisor/gallery/GalleryPage';
import { GALLERY_ENABLED } from '../../supervisor/gallery/galleryEnabled';
import { WidgetBench } from '../../supervisor/gallery/WidgetBench';
import { REPORTS_HARNESS_ENABLED, ReportsHarnessPage } from '../../reports/harness/ReportsHarnessPage';
import { ToastWindowPage } from '../../phone/toast/ToastWindowPage';
import { SoftphoneHome } from '../home/SoftphoneHome';
import { AppLayout } from '../layout/AppLayout';
import { SettingsPage } from '../settings/SettingsPage';
import { GuestOnly, RequireAuth } from './guards';
import { HomeRedirect } from './HomeRedirect';
import { KnowledgePage } from './KnowledgePage';
import { SupervisorPage } from './SupervisorPage';

/**
 * Every path of the UI. There is deliberately no catch-all: an unknown path shows an empty window, and
 * each signed-in page decides itself what a user without its feature sees.
 */
export function AppRoutes() {
  return (
    <Routes>
      <Route path="/toast" element={<ToastWindowPage />} />
      {GALLERY_ENABLED && <Route path="/dev/gallery" element={<GalleryPage />} />}
      {REPORTS_HARNESS_ENABLED && <Route path="/dev/reports" element={<ReportsHarnessPage />} />}
      <Route
        path="/login"
        element={
          <GuestOnly>
            <LoginPage />
          </GuestOnly>
        }
      />
      <Route
        path="/forgot-password"
        element={
          <GuestOnly>
            <ForgotPasswordPage />
          </GuestOnly>
        }
      />
      <Route
        path="/reset-password"
        element={
          <GuestOnly>
            <ResetPasswordPage />
          </GuestOnly>
        }
      />
      <Route
        path="/"
        element={
          <RequireAuth>
            <AppLayout />
          </RequireAuth>
        }
      >
        <Route index element={<HomeRedirect />} />
        <Route path="recents" element={<SoftphoneHome mode="recents" />} />
        <Route path="voicemail" element={<SoftphoneHome mode="voicemail" />} />
        {/* Keyed by scope: moving between the two discards the page's state. */}
        <Route path="chat" element={<ChatPage key="internal" scope="internal" />} />
        <Route path="social" element={<ChatPage key="external" scope="external" />} />
        <Route path="contacts" element={<ContactsPage />} />
        <Route path="agent" element={<AgentPage />} />
        <Route path="knowledge" element={<KnowledgePage />} />
        <Route path="supervisor" element={<SupervisorPage />} />
        <Route path="supervisor/dashboard" element={<SupervisorPage view="dashboard" />} />
        <Route path="supervisor/history" element={<SupervisorPage view="history" />} />
        <Route path="settings" element={<SettingsPage />} />
        {GALLERY_ENABLED && <Route path="dev/bench" element={<WidgetBench />} />}
      </Route>
    </Routes>
  );
}

// The pages the tour opens, in order, one line each. A new page joins the tour with one more line here.
//
//   path   where the router is sent (the address bar's path and query)
//   as     who opens it: 'guest' (signed out), 'agent' (Ana Souza), 'supervisor' (Carlos Pereira)
//   ready  optional CSS selector that must be on the page before its picture is taken; without it the
//          signed-in shell (or, signed out, anything in #root) is enough
//   at     optional path the page is expected to end on, where it redirects (default: the path itself)
export const TOUR_PAGES = [
  { path: '/login', as: ['guest'], ready: '[data-page="login"] input[aria-label="Servidor"]' },
  { path: '/forgot-password', as: ['guest'] },
  { path: '/reset-password?token=tour-unknown-token', as: ['guest'] },

  { path: '/', as: ['agent', 'supervisor'] },
  { path: '/recents', as: ['agent', 'supervisor'] },
  { path: '/voicemail', as: ['agent', 'supervisor'] },
  { path: '/chat', as: ['agent', 'supervisor'] },
  { path: '/social', as: ['agent', 'supervisor'] },
  { path: '/contacts', as: ['agent', 'supervisor'] },
  { path: '/agent', as: ['agent'] },
  { path: '/knowledge', as: ['agent', 'supervisor'] },
  { path: '/supervisor', as: ['supervisor'], at: /^\/supervisor/ },
  { path: '/supervisor/dashboard', as: ['supervisor'], ready: '[role="tablist"][aria-label="Dashboards"]' },
  { path: '/supervisor/history', as: ['supervisor'] },
  { path: '/settings', as: ['agent', 'supervisor'] },
];

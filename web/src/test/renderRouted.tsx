import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

/** Renders `ui` on whatever path the router is on, starting at `path`; the element "where" shows the path. */
export function renderRouted(ui: ReactNode, path = '/') {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route
          path="*"
          element={
            <>
              {ui}
              <Where />
            </>
          }
        />
      </Routes>
    </MemoryRouter>,
  );
}

import { useEffect, useState } from 'react';
import { portalApi } from '../../auth/portalApi';
import { readContacts, type Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';

/**
 * Keeps contacts whose name or department holds the query in any case, or whose extension holds it as
 * typed; order kept. Blanks around the query don't count.
 */
export function filterContacts<C extends Contact>(contacts: readonly C[], query: string): C[] {
  const trimmed = query.trim();
  if (!trimmed) return contacts.slice();
  const q = trimmed.toLowerCase();
  return contacts.filter(
    (c) =>
      (c.display_name ?? '').toLowerCase().includes(q) ||
      String(c.extension_number ?? '').includes(trimmed) ||
      String(c.department_name ?? '')
        .toLowerCase()
        .includes(q),
  );
}

/** The directory, fetched fresh once per mount; the store's copy stands in until then and when that fails. */
export function useContactsList(): Contact[] {
  const stored = useSessionStore((s) => s.contacts);
  const [fresh, setFresh] = useState<Contact[] | null>(null);
  useEffect(() => {
    let alive = true;
    portalApi.contacts().then(
      (answer) => {
        const contacts = alive ? readContacts(answer?.data) : null;
        if (contacts) setFresh(contacts);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);
  return fresh ?? stored;
}

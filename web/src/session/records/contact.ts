/** A directory contact as the server sends it; only these members are relied on outside the phone. */
export interface Contact {
  id: string | number;
  display_name: string;
  extension_number: string;
  department_name?: string;
  [member: string]: unknown;
}

/** The directory without the user's own extension: nobody calls, transfers to or looks up themselves. */
export function otherContacts<C extends Contact>(contacts: readonly C[], ownExtension: string): C[] {
  const own = ownExtension.trim();
  return own ? contacts.filter((c) => String(c.extension_number ?? '').trim() !== own) : contacts.slice();
}

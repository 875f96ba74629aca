import { label, optional, record, text, withDefault } from '../../core/guard/shape';
import { readList } from './restRecords';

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

/**
 * A contact's drawn texts cut as a person's name is wherever it comes from; the others pass as they came.
 * The directory is keyed, selected and called by id, so an entry without one is left out; a name of the
 * wrong type is drawn as none rather than breaking the page that draws its avatar.
 */
const contactShape = record({
  id: label('code'),
  display_name: withDefault(text('name'), ''),
  extension_number: optional(label('code')),
  department_name: optional(text('name')),
});

/** The directory of a contacts answer; null when its data is no list. An entry that is no record is left out. */
export const readContacts = (data: unknown): Contact[] | null =>
  readList<Contact>(contactShape, data, 'contacts');

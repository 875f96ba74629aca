/** A directory contact as the server sends it; only these members are relied on outside the phone. */
export interface Contact {
  id: string | number;
  display_name: string;
  extension_number: string;
  department_name?: string;
  [member: string]: unknown;
}

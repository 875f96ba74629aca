// Dates typed and shown as dd/mm/yyyy, stored and compared as yyyy-mm-dd.

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const BR_DATE = /^(\d{2})\/(\d{2})\/(\d{4})$/;

/** "2024-12-31" → "31/12/2024"; anything else → "". */
export function isoToBrDate(text: string | null | undefined): string {
  const m = ISO_DATE.exec(text ?? '');
  return m ? `${m[3]}/${m[2]}/${m[1]}` : '';
}

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** "31/12/2024" → "2024-12-31"; null unless it is a real calendar date from 1900 on. */
export function brDateToIso(text: string | null | undefined): string | null {
  const m = BR_DATE.exec((text ?? '').trim());
  if (!m) return null;
  const day = Number(m[1]);
  const month = Number(m[2]);
  const year = Number(m[3]);
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return `${m[3]}-${m[2]}-${m[1]}`;
}

/** Keeps at most eight typed digits and puts the slashes in as the date grows: "3112202" → "31/12/202". */
export function maskBrDate(typed: string): string {
  const digits = typed.replace(/\D/g, '').slice(0, 8);
  if (digits.length <= 2) return digits;
  if (digits.length <= 4) return `${digits.slice(0, 2)}/${digits.slice(2)}`;
  return `${digits.slice(0, 2)}/${digits.slice(2, 4)}/${digits.slice(4)}`;
}

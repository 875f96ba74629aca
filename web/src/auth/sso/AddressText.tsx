import type { ReactNode } from 'react';

export interface TextRun {
  text: string;
  address: boolean;
}

const LABEL = String.raw`[\p{L}\p{N}]+(?:-+[\p{L}\p{N}]+)*`;
// An optional local part and "@", two or more labels, and the closing punctuation that follows them.
const ADDRESS = new RegExp(String.raw`(?:[A-Za-z0-9._%+'-]+@)?${LABEL}(?:\.${LABEL})+[.,;:!?)]*`, 'gu');

/** Cuts a text into address runs (e-mail addresses, host names) and the plain text between them. */
export function splitAddresses(text: string): TextRun[] {
  const runs: TextRun[] = [];
  let last = 0;
  for (const match of text.matchAll(ADDRESS)) {
    const at = match.index ?? 0;
    if (at > last) runs.push({ text: text.slice(last, at), address: false });
    runs.push({ text: match[0], address: true });
    last = at + match[0].length;
  }
  if (last < text.length) runs.push({ text: text.slice(last), address: false });
  return runs;
}

/** A text whose addresses stay on one line unless they are longer than the line itself. */
export function AddressText({ text }: { text: string }): ReactNode {
  return (
    <>
      {splitAddresses(text).map((run, i) =>
        run.address ? (
          <span key={i} data-address="" className="inline-block max-w-full break-all align-bottom">
            {run.text}
          </span>
        ) : (
          <span key={i}>{run.text}</span>
        ),
      )}
    </>
  );
}

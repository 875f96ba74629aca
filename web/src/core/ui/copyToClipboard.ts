/**
 * Copying a text the user asked for (a number, a message) with the page's own clipboard, so it works in a
 * plain browser too; where the page may not use the clipboard interface, the document's copy command
 * stands in. The copy buttons that show a copied state write through the host instead (`useCopied`).
 */

/** Writes a text to the clipboard, falling back to the document's copy command; answers whether it worked. */
export async function copyToClipboard(text: string): Promise<boolean> {
  try {
    if (typeof navigator !== 'undefined' && navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Falls back below.
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

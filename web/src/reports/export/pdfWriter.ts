// A report as a PDF 1.4 file on A4 landscape pages, written here without any document library: filled
// rectangles, lines, dots, text in the two standard Helvetica faces (WinAnsi) and one JPEG image.
import { factText, type ExportDocument, type ExportTable } from './exportPieces';
import { seriesHex, type ChartImage, type ChartSvg } from './chartImage';
import {
  ByteArena,
  PDF_COLORS,
  type Rgb,
  fitText,
  fitWithWidth,
  hexToRgb,
  measureText,
  pdfColor,
  pdfInfoString,
  pdfNumber,
  pdfString,
} from './pdfText';

export const PDF_PAGE_WIDTH = 842;
export const PDF_PAGE_HEIGHT = 595;
export const PDF_MARGIN = 32;
export const PDF_CONTENT_WIDTH = PDF_PAGE_WIDTH - 2 * PDF_MARGIN;
export const PDF_FOOTER_SPACE = 18;

const RIGHT_EDGE = PDF_PAGE_WIDTH - PDF_MARGIN;
const BOTTOM = PDF_PAGE_HEIGHT - PDF_MARGIN - PDF_FOOTER_SPACE;
const FOOTER_BASELINE = 565;

const n = pdfNumber;
const flip = (y: number) => PDF_PAGE_HEIGHT - y;

/** One page being drawn; positions are given with y measured downwards from the top edge. */
export class PdfPage {
  readonly ops: string[] = [];
  /** What `seal` has already turned into bytes, ahead of `ops`. */
  private sealed: Uint8Array | null = null;

  /**
   * Turns the operations drawn so far into bytes. A long table has millions of them: kept as strings until
   * the file is written, they fill the heap the collector walks, and each page then costs more than the last.
   */
  seal(arena: ByteArena = new ByteArena()): void {
    if (this.ops.length === 0) return;
    const bytes = arena.take(this.ops.join('\n'));
    this.ops.length = 0;
    if (!this.sealed) this.sealed = bytes;
    else {
      const both = new Uint8Array(this.sealed.length + 1 + bytes.length);
      both.set(this.sealed);
      both[this.sealed.length] = 10;
      both.set(bytes, this.sealed.length + 1);
      this.sealed = both;
    }
  }

  /** The content stream: the sealed bytes, then the operations drawn since, one per line. */
  content(): (Uint8Array | string)[] {
    const rest = this.ops.join('\n');
    if (!this.sealed) return [rest];
    return rest === '' ? [this.sealed] : [this.sealed, `\n${rest}`];
  }

  text(x: number, y: number, text: string, size: number, color: Rgb, bold = false): void {
    if (text === '') return;
    this.ops.push(
      `BT ${bold ? '/F2' : '/F1'} ${n(size)} Tf ${pdfColor(color)} rg ${n(x)} ${n(flip(y))} Td ${pdfString(text)} Tj ET`,
    );
  }

  textRight(right: number, y: number, text: string, size: number, color: Rgb, bold = false): void {
    this.text(right - measureText(text, size, bold), y, text, size, color, bold);
  }

  rect(x: number, y: number, w: number, h: number, color: Rgb): void {
    this.ops.push(`${pdfColor(color)} rg ${n(x)} ${n(flip(y) - h)} ${n(w)} ${n(h)} re f`);
  }

  line(x1: number, y1: number, x2: number, y2: number, color: Rgb, width = 0.5): void {
    this.ops.push(
      `${pdfColor(color)} RG ${n(width)} w ${n(x1)} ${n(flip(y1))} m ${n(x2)} ${n(flip(y2))} l S`,
    );
  }

  dot(cx: number, cy: number, r: number, color: Rgb): void {
    const k = 0.5523 * r;
    const y = flip(cy);
    const p = (a: number, b: number) => `${n(a)} ${n(b)}`;
    this.ops.push(
      `${pdfColor(color)} rg ${p(cx + r, y)} m ` +
        `${p(cx + r, y + k)} ${p(cx + k, y + r)} ${p(cx, y + r)} c ` +
        `${p(cx - k, y + r)} ${p(cx - r, y + k)} ${p(cx - r, y)} c ` +
        `${p(cx - r, y - k)} ${p(cx - k, y - r)} ${p(cx, y - r)} c ` +
        `${p(cx + k, y - r)} ${p(cx + r, y - k)} ${p(cx + r, y)} c f`,
    );
  }

  image(x: number, y: number, w: number, h: number): void {
    this.ops.push(`q ${n(w)} 0 0 ${n(h)} ${n(x)} ${n(flip(y) - h)} cm /Im1 Do Q`);
  }
}

// A comment of four bytes above 127 tells file tools the file is binary; they are bytes, never text.
const BINARY_MARK = new Uint8Array([0x25, 0xe2, 0xe3, 0xcf, 0xd3, 0x0a]);

export function writePdf(pages: PdfPage[], image: ChartImage | null | undefined, title: string): Uint8Array {
  const pieces: Uint8Array[] = [];
  let size = 0;
  const arena = new ByteArena();
  const put = (piece: Uint8Array | string) => {
    const bytes = typeof piece === 'string' ? arena.take(piece) : piece;
    pieces.push(bytes);
    size += bytes.length;
  };
  const offsets: number[] = [];
  const object = (num: number, body: string | (Uint8Array | string)[]) => {
    offsets[num] = size;
    put(`${num} 0 obj\n`);
    if (typeof body === 'string') put(body);
    else body.forEach(put);
    put('\nendobj\n');
  };

  const first = image ? 6 : 5;
  const count = pages.length;
  const info = first + 2 * count;
  const pageRefs = pages.map((_, i) => `${first + 2 * i + 1} 0 R`).join(' ');
  const resources = `<< /Font << /F1 3 0 R /F2 4 0 R >>${image ? ' /XObject << /Im1 5 0 R >>' : ''} >>`;

  put('%PDF-1.4\n');
  put(BINARY_MARK);
  object(1, '<< /Type /Catalog /Pages 2 0 R >>');
  object(2, `<< /Type /Pages /Kids [${pageRefs}] /Count ${count} >>`);
  object(3, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  object(4, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>');
  if (image) {
    object(5, [
      `<< /Type /XObject /Subtype /Image /Width ${image.width} /Height ${image.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${image.bytes.length} >>\nstream\n`,
      image.bytes,
      '\nendstream',
    ]);
  }
  pages.forEach((page, i) => {
    // Every operation is printable ASCII, so a string's length is its byte count.
    const content = page.content();
    const length = content.reduce((sum, piece) => sum + piece.length, 0);
    object(first + 2 * i, [`<< /Length ${length} >>\nstream\n`, ...content, '\nendstream']);
    object(
      first + 2 * i + 1,
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${PDF_PAGE_WIDTH} ${PDF_PAGE_HEIGHT}] /Resources ${resources} /Contents ${first + 2 * i} 0 R >>`,
    );
  });
  object(info, `<< /Title ${pdfInfoString(title)} /Producer (Quilmo) >>`);

  const xref = size;
  const entries = [`xref\n0 ${info + 1}\n`, '0000000000 65535 f \n'];
  for (let i = 1; i <= info; i++) entries.push(`${String(offsets[i]).padStart(10, '0')} 00000 n \n`);
  put(entries.join(''));
  put(`trailer\n<< /Size ${info + 1} /Root 1 0 R /Info ${info} 0 R >>\nstartxref\n${xref}\n%%EOF\n`);

  const out = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}

// Table layout

const SAMPLE_ROWS = 400;

interface TableMetrics {
  f: number;
  p: number;
  widths: number[];
}

function columnWidths(table: ExportTable, f: number, p: number): number[] {
  const sample = table.rows.length > SAMPLE_ROWS ? table.rows.slice(0, SAMPLE_ROWS) : table.rows;
  const widths = table.columns.map((col, c) => {
    let w = measureText(col.label, f, true);
    for (const row of sample) {
      const cell = row[c] ?? '';
      if (cell !== '') w = Math.max(w, measureText(cell, f));
    }
    if (table.total) w = Math.max(w, measureText(table.total[c] ?? '', f, true));
    return w + 2 * p;
  });
  if (table.bands) {
    let start = 0;
    for (const band of table.bands) {
      const end = Math.min(start + band.span, widths.length);
      let sum = 0;
      for (let c = start; c < end; c++) sum += widths[c];
      const need = measureText(band.label, f, true) + 2 * p;
      if (need > sum && end > start) {
        const share = (need - sum) / (end - start);
        for (let c = start; c < end; c++) widths[c] += share;
      }
      start = end;
    }
  }
  return widths;
}

const total = (ws: number[]) => ws.reduce((a, b) => a + b, 0);

function tableMetrics(table: ExportTable): TableMetrics {
  let f = 8;
  let p = 5;
  let widths = columnWidths(table, f, p);
  const sum = total(widths);
  if (sum > PDF_CONTENT_WIDTH) {
    const r = PDF_CONTENT_WIDTH / sum;
    f = Math.max(5.5, 8 * r);
    p = 5 * r;
    widths = columnWidths(table, f, p);
    const again = total(widths);
    if (again > PDF_CONTENT_WIDTH) widths = widths.map((w) => (w * PDF_CONTENT_WIDTH) / again);
  }
  return { f, p, widths };
}

export function layoutPdfReport(
  doc: ExportDocument,
  chart: ChartSvg | null | undefined,
  image: ChartImage | null | undefined,
): Uint8Array {
  const C = PDF_COLORS;
  const pages: PdfPage[] = [];
  let page = new PdfPage();
  pages.push(page);
  let y = PDF_MARGIN;
  const arena = new ByteArena();
  const newPage = () => {
    page.seal(arena);
    page = new PdfPage();
    pages.push(page);
    y = PDF_MARGIN;
  };

  y = 48;
  page.text(PDF_MARGIN, y, fitText(doc.title, PDF_CONTENT_WIDTH, 16, true), 16, C.fg, true);
  y += 8;
  y += 13;
  let x = PDF_MARGIN;
  for (const fact of doc.facts) {
    const width = measureText(factText(fact), 9, !!fact.strong);
    if (x > PDF_MARGIN && x + width > RIGHT_EDGE) {
      x = PDF_MARGIN;
      y += 13;
    }
    if (fact.strong) {
      page.text(x, y, fact.strong, 9, C.fg, true);
      page.text(x + measureText(`${fact.strong} `, 9, true), y, fact.text, 9, C.fg2);
    } else {
      page.text(x, y, fitText(fact.text, PDF_CONTENT_WIDTH, 9), 9, C.fg2);
    }
    x += width + 18;
  }
  y += 13;
  page.text(
    PDF_MARGIN,
    y,
    `Gerado pelo Quilmo em ${doc.generated}${doc.note ? ` · ${doc.note}` : ''}`,
    8,
    C.fg3,
  );
  y += 14;

  if (chart && image) {
    const height = (PDF_CONTENT_WIDTH * image.height) / image.width;
    if (y + 20 + height > BOTTOM) newPage();
    y += 12;
    const title = chart.model.title;
    page.text(PDF_MARGIN, y, title, 10.5, C.fg, true);
    const series = chart.model.series;
    if (series.length > 1) {
      let lx = PDF_MARGIN + measureText(title, 10.5, true) + 18;
      for (const s of series) {
        const w = 14 + measureText(s.label, 8.5);
        if (lx + w > RIGHT_EDGE) {
          lx = PDF_MARGIN;
          y += 12;
        }
        const color = hexToRgb(seriesHex(s.color));
        if (chart.model.kind === 'lines') page.dot(lx + 4, y - 3, 4, color);
        else page.rect(lx, y - 7, 8, 8, color);
        page.text(lx + 12, y, s.label, 8.5, C.fg2);
        lx += w + 12;
      }
    }
    y += 6;
    page.image(PDF_MARGIN, y, PDF_CONTENT_WIDTH, height);
    y += height + 14;
  }

  const table = doc.table;
  const { f, p, widths } = tableMetrics(table);
  const lefts: number[] = [];
  let acc = PDF_MARGIN;
  for (const w of widths) {
    lefts.push(acc);
    acc += w;
  }
  const T = acc - PDF_MARGIN;
  const rh = 2.2 * f;
  const baselineOf = (top: number) => top + rh / 2 + 0.35 * f;

  const cells = (texts: readonly string[], top: number, bold: boolean, colorOf: (t: string) => Rgb) => {
    const base = baselineOf(top);
    for (let c = 0; c < widths.length; c++) {
      const raw = texts[c] ?? '';
      if (raw === '') continue;
      // One measurement serves both the fit and the right alignment of a text that fits whole.
      const measured = measureText(raw, f, bold);
      const text = fitWithWidth(raw, measured, widths[c] - 2 * p, f, bold);
      const color = colorOf(raw);
      if (table.columns[c]?.right) {
        const w = text === raw ? measured : measureText(text, f, bold);
        page.text(lefts[c] + widths[c] - p - w, base, text, f, color, bold);
      } else page.text(lefts[c] + p, base, text, f, color, bold);
    }
  };
  const separators = (top: number, height: number) => {
    table.columns.forEach((col, c) => {
      if (col.groupStart) page.line(lefts[c], top, lefts[c], top + height, C.line);
    });
  };
  const header = () => {
    if (table.bands) {
      page.rect(PDF_MARGIN, y, T, rh, C.head);
      let start = 0;
      table.bands.forEach((band, b) => {
        const end = Math.min(start + band.span, widths.length);
        const bx = lefts[start] ?? PDF_MARGIN + T;
        let bw = 0;
        for (let c = start; c < end; c++) bw += widths[c];
        if (b > 0) page.line(bx, y, bx, y + rh, C.line);
        const label = fitText(band.label, bw - 2 * p, f, true);
        if (label)
          page.text(bx + (bw - measureText(label, f, true)) / 2, baselineOf(y), label, f, C.fg2, true);
        start = end;
      });
      page.line(PDF_MARGIN, y + rh, PDF_MARGIN + T, y + rh, C.line);
      y += rh;
    }
    page.rect(PDF_MARGIN, y, T, rh, C.head);
    cells(
      table.columns.map((col) => col.label),
      y,
      true,
      () => C.fg3,
    );
    separators(y, rh);
    page.line(PDF_MARGIN, y + rh, PDF_MARGIN + T, y + rh, C.lineStrong);
    y += rh;
  };

  if (y + 4 * rh > BOTTOM) newPage();
  header();
  const bodyColor = (t: string) => (t === '—' ? C.fg3 : C.fg);
  table.rows.forEach((row, i) => {
    if (y + rh > BOTTOM) {
      newPage();
      header();
    }
    if (i % 2 === 1) page.rect(PDF_MARGIN, y, T, rh, C.zebra);
    cells(row, y, false, bodyColor);
    separators(y, rh);
    page.line(PDF_MARGIN, y + rh, PDF_MARGIN + T, y + rh, C.line);
    y += rh;
  });
  if (table.total) {
    if (y + rh > BOTTOM) {
      newPage();
      header();
    }
    page.rect(PDF_MARGIN, y, T, rh, C.foot);
    page.line(PDF_MARGIN, y, PDF_MARGIN + T, y, C.lineStrong);
    cells(table.total, y, true, () => C.fg);
    separators(y, rh);
    y += rh;
  }

  const footer = fitText(`Quilmo · Relatórios Históricos · ${doc.title}`, 0.6 * PDF_CONTENT_WIDTH, 7.5);
  pages.forEach((pg, i) => {
    pg.text(PDF_MARGIN, FOOTER_BASELINE, footer, 7.5, C.fg3);
    pg.textRight(RIGHT_EDGE, FOOTER_BASELINE, `Página ${i + 1} de ${pages.length}`, 7.5, C.fg3);
  });

  return writePdf(pages, chart && image ? image : null, doc.title);
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChartImage, ChartSvg } from './chartImage';
import type { ExportDocument, ExportTable } from './exportPieces';
import {
  fitText,
  hexToRgb,
  measureText,
  pdfColor,
  pdfInfoString,
  pdfNumber,
  pdfString,
  resetPdfMeasuring,
} from './pdfText';
import { PdfPage, layoutPdfReport, writePdf } from './pdfWriter';

// Without a drawing context every width is characters × size × 0.52, which the layout cases rely on.
beforeEach(() => {
  resetPdfMeasuring();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});
afterEach(() => {
  vi.restoreAllMocks();
  resetPdfMeasuring();
});

const latin1 = (bytes: Uint8Array) => Buffer.from(bytes).toString('latin1');

interface Parsed {
  text: string;
  objects: Map<number, string>;
  size: number;
  info: number;
}

/** Reads the file back through its own cross-reference table: every offset must land on "N 0 obj". */
function parse(bytes: Uint8Array): Parsed {
  const text = latin1(bytes);
  const startxref = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)?.[1]);
  expect(text.slice(startxref, startxref + 5)).toBe('xref\n');
  const head = /^xref\n0 (\d+)\n0000000000 65535 f \n/.exec(text.slice(startxref));
  expect(head).not.toBeNull();
  const size = Number(head?.[1]);
  const entriesAt = startxref + (head?.[0].length ?? 0);
  const objects = new Map<number, string>();
  for (let i = 1; i < size; i++) {
    const entry = text.slice(entriesAt + (i - 1) * 20, entriesAt + i * 20);
    expect(entry).toMatch(/^\d{10} 00000 n \n$/);
    const offset = Number(entry.slice(0, 10));
    expect(text.slice(offset, offset + `${i} 0 obj\n`.length)).toBe(`${i} 0 obj\n`);
    const end = text.indexOf('\nendobj\n', offset);
    objects.set(i, text.slice(offset + `${i} 0 obj\n`.length, end));
  }
  const trailer = new RegExp(`trailer\\n<< /Size ${size} /Root 1 0 R /Info (\\d+) 0 R >>`).exec(text);
  expect(trailer).not.toBeNull();
  return { text, objects, size, info: Number(trailer?.[1]) };
}

function streamOf(body: string): string {
  const m = /^<< \/Length (\d+) >>\nstream\n([\s\S]*)\nendstream$/.exec(body);
  expect(m).not.toBeNull();
  expect(m?.[2].length).toBe(Number(m?.[1]));
  return m?.[2] ?? '';
}

function table(rows: number, bands = false): ExportTable {
  return {
    bands: bands
      ? [
          { label: '', span: 1 },
          { label: 'Chamadas', span: 2 },
        ]
      : null,
    columns: [
      { label: 'Fila', right: false, groupStart: false },
      { label: 'Recebidas', right: true, groupStart: bands },
      { label: 'NPS', right: true, groupStart: false },
    ],
    rows: Array.from({ length: rows }, (_, i) => [`r${i}`, String(i), i === 0 ? '—' : '−12']),
    total: null,
  };
}

function doc(t: ExportTable, title = 'Filas (ação) \\ teste'): ExportDocument {
  return {
    title,
    facts: [
      { key: 'type', strong: 'Filas', text: 'por fila' },
      { key: 'period', text: 'Últimos 7 dias' },
    ],
    generated: '15/12/2026 às 10:00:00',
    table: t,
  };
}

const JPEG: ChartImage = {
  bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0xc3, 0xa7, 0x0a, 0xff, 0xd9]),
  width: 2200,
  height: 520,
};

function chart(h = JPEG.height, w = JPEG.width): [ChartSvg, ChartImage] {
  const svg = {
    model: {
      kind: 'columns',
      title: 'Recebidas por fila',
      series: [
        { label: 'Recebidas', color: 'var(--viz-s1)', values: [1] },
        { label: 'Atendidas', color: '#eb6834', values: [1] },
      ],
    },
    svg: '<svg/>',
    width: 1100,
    height: 260,
  } as unknown as ChartSvg;
  return [svg, { ...JPEG, width: w, height: h }];
}

describe('pdfString', () => {
  it.each([
    ['ação', '(a\\347\\343o)'],
    ['€ 5', '(\\200 5)'],
    ['a\tb', '(a\\011b)'],
    ['\u007f', '(\\177)'],
    ['(x) \\ y', '(\\(x\\) \\\\ y)'],
    ['−12', '(-12)'],
    ['a → b', '(a -> b)'],
    ['ok 😀!', '(ok ?!)'],
    ['αβ', '(??)'],
    ['\u0085', '(?)'],
    ['—', '(\\227)'],
    ['', '()'],
  ])('%j', (text, expected) => {
    expect(pdfString(text)).toBe(expected);
  });
});

describe('the title in the information dictionary', () => {
  it('stays a WinAnsi string in Latin-1 and turns to UTF-16 where PDFDocEncoding reads bytes otherwise', () => {
    expect(pdfInfoString('Filas (ação)')).toBe('(Filas \\(a\\347\\343o\\))');
    expect(pdfInfoString('A — B')).toBe('<FEFF00410020201400200042>');
    expect(pdfInfoString('Ok 😀')).toBe('<FEFF004F006B0020D83DDE00>');
  });
});

describe('numbers and colours', () => {
  it.each([
    [8, '8'],
    [5.5, '5.5'],
    [17.6, '17.6'],
    [547.4, '547.4'],
    [1.005, '1.01'],
    [0.125, '0.13'],
    [-1.5, '-1.5'],
    [-0.001, '0'],
    [-0, '0'],
    [1e-9, '0'],
    [595 - 113.6, '481.4'],
  ])('pdfNumber(%d) = %s', (value, text) => {
    expect(pdfNumber(value)).toBe(text);
  });

  it('writes colours with three decimals and reads hex colours', () => {
    expect(pdfColor([15, 23, 42])).toBe('0.059 0.090 0.165');
    expect(hexToRgb('#2A78d6')).toEqual([42, 120, 214]);
    expect(hexToRgb('var(--x)')).toEqual([100, 116, 139]);
    expect(hexToRgb('#abc')).toEqual([100, 116, 139]);
  });

  it('draws its operators with y turned upwards', () => {
    const page = new PdfPage();
    page.text(32, 48, 'Olá', 16, [15, 23, 42], true);
    page.text(32, 48, '', 16, [15, 23, 42]);
    page.rect(32, 96, 100, 17.6, [241, 244, 249]);
    page.line(32, 113.6, 132, 113.6, [203, 213, 225]);
    page.image(32, 114, 778, 183.9);
    expect(page.ops).toEqual([
      'BT /F2 16 Tf 0.059 0.090 0.165 rg 32 547 Td (Ol\\341) Tj ET',
      '0.945 0.957 0.976 rg 32 481.4 100 17.6 re f',
      '0.796 0.835 0.882 RG 0.5 w 32 481.4 m 132 481.4 l S',
      'q 778 0 0 183.9 32 297.1 cm /Im1 Do Q',
    ]);
  });
});

describe('measuring and fitting', () => {
  it('estimates without a context, cuts with an ellipsis, and leaves a hopeless cell empty', () => {
    expect(measureText('abcd', 10)).toBeCloseTo(20.8);
    expect(fitText('abcdefghij', 52, 10)).toBe('abcdefghij');
    expect(fitText('abcdefghij', 30, 10)).toBe('abcd…');
    expect(fitText('abcdefghij', 3, 10)).toBe('');
  });

  it('sets the canvas font only when it changes', () => {
    resetPdfMeasuring();
    let sets = 0;
    let font = '';
    const ctx = {
      get font() {
        return font;
      },
      set font(v: string) {
        sets++;
        font = v;
      },
      measureText: (t: string) => ({ width: t.length * (font.startsWith('bold') ? 6 : 5) }),
    };
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as never);
    for (let i = 0; i < 5; i++) measureText('abc', 8);
    expect(measureText('abc', 8, true)).toBe(18);
    measureText('x', 8, true);
    expect(sets).toBe(2);
    expect(font).toBe('bold 8px Arial, Helvetica, sans-serif');
  });

  it('asks the engine once per text and font however many rows repeat it, the layout unchanged', () => {
    const layout = () => layoutPdfReport(doc(table(300)), null, null);
    const measured: string[] = [];
    const ctx = {
      font: '',
      measureText(t: string) {
        measured.push(`${this.font}|${t}`);
        return { width: t.length * 4.5 };
      },
    };
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as never);
    const first = latin1(layout());
    const once = measured.length;
    expect(once).toBeGreaterThan(300);
    expect(new Set(measured).size).toBe(once);
    // A second table of the same texts finds every width known; the file is the same byte for byte.
    expect(latin1(layout())).toBe(first);
    expect(measured.length).toBe(once);
  });
});

describe('writePdf', () => {
  it('a page sealed on the way writes the same stream as one kept whole', () => {
    const draw = (page: PdfPage, seal: boolean) => {
      page.text(10, 10, 'a', 8, [0, 0, 0]);
      if (seal) page.seal();
      page.rect(1, 2, 3, 4, [9, 9, 9]);
      page.line(1, 2, 3, 4, [9, 9, 9]);
      if (seal) page.seal();
      page.text(10, 20, 'b', 8, [0, 0, 0]);
      return page;
    };
    const whole = latin1(writePdf([draw(new PdfPage(), false)], null, 'T'));
    expect(latin1(writePdf([draw(new PdfPage(), true)], null, 'T'))).toBe(whole);
    const sealedLast = draw(new PdfPage(), false);
    sealedLast.seal();
    expect(latin1(writePdf([sealedLast], null, 'T'))).toBe(whole);
  });

  it('one page without an image: seven objects, the binary mark as bytes', () => {
    const page = new PdfPage();
    page.text(10, 10, 'x', 8, [0, 0, 0]);
    const bytes = writePdf([page], null, 'T (1)');
    expect(Array.from(bytes.subarray(0, 15))).toEqual([
      ...Array.from(new TextEncoder().encode('%PDF-1.4\n')),
      0x25,
      0xe2,
      0xe3,
      0xcf,
      0xd3,
      0x0a,
    ]);
    const pdf = parse(bytes);
    expect(pdf.size).toBe(8);
    expect(pdf.info).toBe(7);
    expect(pdf.objects.get(2)).toBe('<< /Type /Pages /Kids [6 0 R] /Count 1 >>');
    expect(pdf.objects.get(6)).toBe(
      '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 5 0 R >>',
    );
    expect(streamOf(pdf.objects.get(5) ?? '')).toBe('BT /F1 8 Tf 0.000 0.000 0.000 rg 10 585 Td (x) Tj ET');
    expect(pdf.objects.get(7)).toBe('<< /Title (T \\(1\\)) /Producer (Quilmo) >>');
  });
});

describe('layoutPdfReport', () => {
  const pageStreams = (pdf: Parsed, first: number, count: number) =>
    Array.from({ length: count }, (_, i) => streamOf(pdf.objects.get(first + 2 * i) ?? ''));
  const rowsOn = (stream: string) => (stream.match(/\(r\d+\) Tj/g) ?? []).map((m) => Number(m.slice(2, -4)));

  it('two pages with a chart: the image first, both pages name it, only the first draws it', () => {
    const [svg, img] = chart();
    const pdf = parse(layoutPdfReport(doc(table(30)), svg, img));
    expect(pdf.size).toBe(11);
    expect(pdf.info).toBe(10);
    expect(pdf.objects.get(2)).toBe('<< /Type /Pages /Kids [7 0 R 9 0 R] /Count 2 >>');
    const image = pdf.objects.get(5) ?? '';
    expect(image).toContain('/Width 2200 /Height 520');
    expect(image).toContain(`/Length ${JPEG.bytes.length} >>\nstream\n${latin1(JPEG.bytes)}\nendstream`);
    for (const n of [7, 9]) expect(pdf.objects.get(n)).toContain('/XObject << /Im1 5 0 R >>');
    const [one, two] = pageStreams(pdf, 6, 2);
    expect(one).toContain('/Im1 Do');
    expect(two).not.toContain('/Im1 Do');
    expect(one).toContain('(Recebidas por fila) Tj');
    expect(one).toContain('(Atendidas) Tj');
    expect(one).toContain(`${pdfColor([42, 120, 214])} rg`);
    expect(pdf.objects.get(10)).toBe('<< /Title (Filas \\(a\\347\\343o\\) \\\\ teste) /Producer (Quilmo) >>');
  });

  it('24 rows fit under the header on page one and 28 on the next (27 with a band row)', () => {
    const plain = parse(layoutPdfReport(doc(table(60)), null, null));
    const [a, b, c] = pageStreams(plain, 5, 3);
    expect([rowsOn(a).length, rowsOn(b).length, rowsOn(c).length]).toEqual([24, 28, 8]);
    expect(rowsOn(b)[0]).toBe(24);
    for (const s of [a, b, c]) expect(s).toContain('(Recebidas) Tj');
    expect(b).toMatch(/\(P\\341gina 2 de 3\) Tj ET$/);
    expect(a).toContain(
      '(Quilmo \\267 Relat\\363rios Hist\\363ricos \\267 Filas \\(a\\347\\343o\\) \\\\ teste) Tj',
    );

    const banded = parse(layoutPdfReport(doc(table(60, true)), null, null));
    const pages = pageStreams(banded, 5, 3).map((s) => rowsOn(s).length);
    expect(pages.slice(0, 2)).toEqual([23, 27]);
    for (const s of pageStreams(banded, 5, 3)) expect(s).toContain('(Chamadas) Tj');
  });

  it('zebra counts over the whole table; "—" is grey; NPS minus comes out as a hyphen', () => {
    const pdf = parse(layoutPdfReport(doc(table(26)), null, null));
    const [a, b] = pageStreams(pdf, 5, 2);
    const zebra = `${pdfColor([250, 251, 253])} rg`;
    expect(a.split(zebra).length - 1).toBe(12);
    // Row 24 (the 25th, odd) opens page two without a stripe; row 25 has one.
    expect(b.split(zebra).length - 1).toBe(1);
    expect(a).toContain(`${pdfColor([100, 116, 139])} rg`);
    expect(a).toMatch(/0\.392 0\.455 0\.545 rg [\d.]+ [\d.]+ Td \(\\227\) Tj/);
    expect(a).toContain('(-12) Tj');
    expect(a).not.toMatch(/[^\x20-\x7e\n]/);
  });

  it('an empty table keeps its header; a header too near the bottom starts a new page', () => {
    const empty = parse(layoutPdfReport(doc(table(0)), null, null));
    expect(empty.size).toBe(8);
    expect(pageStreams(empty, 5, 1)[0]).toContain('(Fila) Tj');

    const [svg, img] = chart(400, 778);
    const pushed = parse(layoutPdfReport(doc(table(0)), svg, img));
    const [one, two] = pageStreams(pushed, 6, 2);
    expect(one).toContain('/Im1 Do');
    expect(one).not.toContain('(Fila) Tj');
    expect(two).toContain('(Fila) Tj');
  });

  it('shrinks a wide table to the page: font first, then the widths', () => {
    const wide: ExportTable = {
      bands: null,
      columns: Array.from({ length: 12 }, (_, i) => ({
        label: `Coluna ${i}`,
        right: true,
        groupStart: false,
      })),
      rows: [Array.from({ length: 12 }, () => 'x'.repeat(40))],
      total: Array.from({ length: 12 }, () => '1'),
    };
    const stream = pageStreams(parse(layoutPdfReport(doc(wide), null, null)), 5, 1)[0];
    expect(stream).toContain('/F1 5.5 Tf');
    const lines = [...stream.matchAll(/RG 0\.5 w ([\d.]+) [\d.]+ m ([\d.]+) [\d.]+ l S/g)];
    expect(Math.max(...lines.map((m) => Number(m[2])))).toBeLessThanOrEqual(810.01);
  });
});

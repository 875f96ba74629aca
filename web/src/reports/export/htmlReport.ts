// The HTML export: one self-contained page that prints well.
import { seriesHex, type ChartSvg } from './chartImage';
import type { ExportDocument, ExportTable } from './exportPieces';

export function escapeHtml(text: string): string {
  return String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

export const HTML_REPORT_CSS = `
:root{color-scheme:light}
body{margin:32px;font:13px/1.45 Arial,Helvetica,sans-serif;color:#0F172A;background:#fff}
h1{font-size:20px;margin:0 0 8px}
.facts{margin:0 0 4px;padding:0;list-style:none;display:flex;flex-wrap:wrap;gap:4px 20px;color:#475569;font-size:12.5px}
.facts b{color:#0F172A}
.gen{margin:0 0 18px;color:#64748B;font-size:12px}
figure{margin:0 0 18px;padding:12px 14px;border:1px solid #E3E8EF;border-radius:10px}
figcaption{display:flex;flex-wrap:wrap;align-items:center;gap:6px 18px;margin-bottom:6px;font-size:13.5px;font-weight:600}
.legend{display:flex;flex-wrap:wrap;gap:4px 14px;color:#475569;font-size:12px;font-weight:400}
.legend i{display:inline-block;width:10px;height:10px;margin-right:6px;border-radius:2px;vertical-align:-1px}
.legend.dots i{border-radius:50%}
figure svg{display:block;width:100%;height:auto}
.wrap{overflow-x:auto;border:1px solid #E3E8EF;border-radius:10px}
table{width:100%;border-collapse:collapse;font-size:12.5px}
th{padding:7px 10px;background:#F1F4F9;color:#64748B;font-size:11px;font-weight:600;text-align:left;white-space:nowrap;border-bottom:1px solid #E3E8EF}
th.band{text-align:center;color:#475569}
td{padding:7px 10px;border-bottom:1px solid #E3E8EF;white-space:nowrap}
tbody tr:nth-child(even) td{background:#FAFBFD}
.r{text-align:right;font-variant-numeric:tabular-nums}
.gs{border-left:1px solid #E3E8EF}
tfoot td{font-weight:700;background:#F8FAFC;border-top:1px solid #CBD5E1;border-bottom:0}
@media print{body{margin:10mm}figure{break-inside:avoid}thead{display:table-header-group}tr{break-inside:avoid}.wrap{overflow:visible;border:0}}
`;

function cellClass(table: ExportTable, index: number): string {
  const c = table.columns[index];
  if (!c) return '';
  const names = [c.right ? 'r' : '', c.groupStart ? 'gs' : ''].filter(Boolean).join(' ');
  return names ? ` class="${names}"` : '';
}

function cells(table: ExportTable, texts: string[], tag: 'td' | 'th'): string {
  return texts.map((t, i) => `<${tag}${cellClass(table, i)}>${escapeHtml(t)}</${tag}>`).join('');
}

export function buildHtmlReport(doc: ExportDocument, chart: ChartSvg | null): string {
  const t = doc.table;
  const facts = doc.facts
    .map((f) => `<li>${f.strong ? `<b>${escapeHtml(f.strong)}</b> ` : ''}${escapeHtml(f.text)}</li>`)
    .join('');
  let figure = '';
  if (chart) {
    const model = chart.model;
    const legend =
      model.series.length > 1
        ? `<span class="legend${model.kind === 'lines' ? ' dots' : ''}">${model.series
            .map(
              (s) =>
                `<span><i style="background:${escapeHtml(seriesHex(s.color))}"></i>${escapeHtml(s.label)}</span>`,
            )
            .join('')}</span>`
        : '';
    figure = `<figure><figcaption>${escapeHtml(model.title)}${legend}</figcaption>${chart.svg}</figure>`;
  }
  const bandRow = t.bands
    ? `<tr>${t.bands
        .map(
          (b, i) => `<th class="band${i > 0 ? ' gs' : ''}" colspan="${b.span}">${escapeHtml(b.label)}</th>`,
        )
        .join('')}</tr>`
    : '';
  const lines = [
    '<!doctype html>',
    '<html lang="pt-BR">',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${escapeHtml(doc.title)}</title>`,
    `<style>${HTML_REPORT_CSS}</style>`,
    '</head>',
    '<body>',
    `<h1>${escapeHtml(doc.title)}</h1>`,
    `<ul class="facts">${facts}</ul>`,
    `<p class="gen">Gerado pelo Quilmo em ${escapeHtml(doc.generated)}${doc.note ? ` · ${escapeHtml(doc.note)}` : ''}</p>`,
    figure,
    '<div class="wrap"><table>',
    `<thead>${bandRow}<tr>${cells(
      t,
      t.columns.map((c) => c.label),
      'th',
    )}</tr></thead>`,
    '<tbody>',
    t.rows.map((r) => `<tr>${cells(t, r, 'td')}</tr>`).join('\n'),
    '</tbody>',
    t.total ? `<tfoot><tr>${cells(t, t.total, 'td')}</tr></tfoot>` : '',
    '</table></div>',
    '</body>',
    '</html>',
  ];
  return `${lines.join('\n')}\n`;
}

// The result's chart as a standalone SVG picture (light theme, no page styles needed) and as a JPEG.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { ReportChart } from '../view/ReportChart';
import { hasChartData, type ChartModel } from '../view/chartModel';

export const EXPORT_CHART_WIDTH = 1100;

export const SERIES_HEX: Record<string, string> = {
  'var(--viz-s1)': '#2a78d6',
  'var(--viz-s2)': '#eb6834',
  'var(--viz-s3)': '#1baf7a',
  'var(--viz-s4)': '#eda100',
  'var(--viz-s5)': '#e87ba4',
  'var(--viz-s6)': '#008300',
};

export function seriesHex(color: string): string {
  return Object.prototype.hasOwnProperty.call(SERIES_HEX, color) ? SERIES_HEX[color] : color;
}

export const EXPORT_SVG_CSS =
  'svg{font-family:Arial,Helvetica,sans-serif;--viz-s1:#2a78d6;--viz-s2:#eb6834;--viz-s3:#1baf7a;--viz-s4:#eda100;--viz-s5:#e87ba4;--viz-s6:#008300}' +
  '.fill-fg{fill:#0F172A}.fill-fg-2{fill:#475569}.fill-fg-3{fill:#64748B}.fill-surface{fill:#FFFFFF}' +
  '.stroke-line{stroke:#E3E8EF}.stroke-line-strong{stroke:#CBD5E1}.stroke-surface{stroke:#FFFFFF}' +
  '.fill-hover{fill:transparent}.tabular-nums{font-variant-numeric:tabular-nums}';

export interface ChartSvg {
  model: ChartModel;
  svg: string;
  width: number;
  height: number;
}

export interface ChartImage {
  bytes: Uint8Array;
  width: number;
  height: number;
}

export function renderChartSvg(model: ChartModel | null | undefined): ChartSvg | null {
  if (!model || !hasChartData(model)) return null;
  // Drawn by the page's own renderer into a detached node: the server renderer would add a second copy of
  // the UI library to the one script for this alone. The XML serialiser keeps the file well-formed.
  const holder = document.createElement('div');
  const root = createRoot(holder);
  let markup = '';
  try {
    flushSync(() => root.render(createElement(ReportChart, { model, W: EXPORT_CHART_WIDTH })));
    const node = holder.firstElementChild;
    if (node?.localName === 'svg') markup = new XMLSerializer().serializeToString(node);
  } finally {
    root.unmount();
  }
  const open = /^<svg\b[^>]*>/.exec(markup);
  if (!open) return null;
  const tag = open[0].replace(/\sxmlns="[^"]*"/, '');
  const width = Number(/\swidth="([\d.]+)"/.exec(tag)?.[1] ?? EXPORT_CHART_WIDTH);
  const height = Number(/\sheight="([\d.]+)"/.exec(tag)?.[1] ?? 260);
  const svg = `<svg xmlns="http://www.w3.org/2000/svg"${tag.slice(4)}<style>${EXPORT_SVG_CSS}</style>${markup.slice(open[0].length)}`;
  return { model, svg, width, height };
}

export function rasterizeChart(chart: ChartSvg): Promise<ChartImage | null> {
  return new Promise<ChartImage | null>((resolve) => {
    try {
      const image = new Image();
      image.onerror = () => resolve(null);
      image.onload = () => {
        try {
          const canvas = document.createElement('canvas');
          canvas.width = Math.round(chart.width * 2);
          canvas.height = Math.round(chart.height * 2);
          const ctx = canvas.getContext('2d');
          if (!ctx) {
            resolve(null);
            return;
          }
          ctx.fillStyle = '#ffffff';
          ctx.fillRect(0, 0, canvas.width, canvas.height);
          ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
          canvas.toBlob(
            (blob) => {
              if (!blob) {
                resolve(null);
                return;
              }
              blob.arrayBuffer().then(
                (buffer) =>
                  resolve({ bytes: new Uint8Array(buffer), width: canvas.width, height: canvas.height }),
                () => resolve(null),
              );
            },
            'image/jpeg',
            0.92,
          );
        } catch {
          resolve(null);
        }
      };
      image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(chart.svg)}`;
    } catch {
      resolve(null);
    }
  });
}

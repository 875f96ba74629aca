/** The shapes the chart kit's callers hand in; colours are CSS colour values, usually theme tokens. */

export interface TipRow {
  color: string;
  label: string;
  /** Already formatted. */
  value: string;
}

export interface ChartTip {
  /** The pointer's position in the viewport. */
  x: number;
  y: number;
  title: string;
  rows: TipRow[];
  foot?: string;
}

export interface ChartSeries {
  label: string;
  color: string;
}

/** One category of a line or column chart. */
export interface ChartCategory {
  label: string;
  title: string;
  /** One number per series, in series order; a line chart breaks its curve at a non-finite one. */
  values: number[];
  foot?: string;
}

/** One row of a horizontal bar chart. */
export interface BarRow {
  label: string;
  /** One non-negative number per series. */
  values: number[];
  /** Per value, in place of the series colours (an alerted bar). */
  colors?: string[];
  note?: string;
}

export interface DivergingRow {
  label: string;
  /** −100 to 100, or missing. */
  value?: number | null;
  color?: string;
  note?: string;
}

export interface ShareSegment {
  key: string;
  label: string;
  count: number;
  color: string;
}

export type ChartFormat = (value: number) => string;

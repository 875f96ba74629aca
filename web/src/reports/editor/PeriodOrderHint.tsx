import { TriangleAlert } from 'lucide-react';
import { isoToBrDate } from '../../core/format/brDate';

/**
 * Said beside fixed dates whose end comes before their start, before the report is run or saved: such a
 * period is kept as it is (saved reports may hold one) and a run covers its start day alone.
 */
export function PeriodOrderHint({ from, to }: { from: string; to: string }) {
  // yyyy-mm-dd texts sort like the dates they write.
  const inverted = from !== '' && to !== '' && to < from;
  return (
    <p role="status" className="basis-full text-[12.5px] text-warn empty:hidden">
      {inverted && (
        <span className="inline-flex items-center gap-1.5">
          <TriangleAlert size={14} aria-hidden="true" className="shrink-0" />
          {`A data final (${isoToBrDate(to)}) é anterior à inicial: o relatório vai cobrir só o dia ${isoToBrDate(from)}.`}
        </span>
      )}
    </p>
  );
}

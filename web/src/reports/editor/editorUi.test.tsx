import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../../core/log/appLog';
import { HttpError } from '../../session/apiClient';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import { DEFAULT_CATALOG } from '../model/catalog';
import { cloneReport, makePreset, type ReportDefinition } from '../model/definition';
import type { ReportResult } from '../run/run';
import { FilterChips } from './controls';
import type { EditStep } from './editRules';
import { HeaderPreview } from './HeaderPreview';
import { useEditorOptionLists } from './optionLists';
import { ReportEditor, type ReportEditorProps } from './ReportEditor';
import { useDragReorder } from './useDragReorder';

afterEach(() => vi.restoreAllMocks());

// Rows 40 px high with 4 px gaps, from y 100: centres at 120, 164, 208, 252.
function DragList({ n, onMove }: { n: number; onMove: (from: number, to: number) => void }) {
  const drag = useDragReorder<HTMLDivElement>(onMove);
  return (
    <div ref={drag.listRef}>
      {Array.from({ length: n }, (_, i) => (
        <div
          key={i}
          data-sort-row=""
          data-testid={`row-${i}`}
          data-pos={drag.posOf(i)}
          style={drag.styleFor(i)}
          ref={(el) => {
            if (el)
              el.getBoundingClientRect = () =>
                ({ top: 100 + i * 44, height: 40, bottom: 140 + i * 44 }) as DOMRect;
          }}
        >
          <span data-testid={`grip-${i}`} onPointerDown={drag.start(i)} />
        </div>
      ))}
    </div>
  );
}

function press(i: number, y: number) {
  fireEvent.pointerDown(screen.getByTestId(`grip-${i}`), { button: 0, clientY: y });
}
const moveTo = (y: number) => fireEvent.pointerMove(window, { clientY: y });

describe('useDragReorder', () => {
  it.each([
    ['released in place', 0, 120, [125], 'up', null],
    ['down one row', 0, 120, [170], 'up', [0, 1]],
    ['past the last centre', 0, 120, [400], 'up', [0, 3]],
    ['up to the top', 3, 252, [90], 'up', [3, 0]],
    ['cancelled after a move', 1, 164, [260], 'cancel', [1, 3]],
  ] as const)('%s', (_, from, y, moves, end, expected) => {
    const onMove = vi.fn();
    render(<DragList n={4} onMove={onMove} />);
    press(from, y);
    for (const m of moves) act(() => moveTo(m));
    expect(document.body.style.userSelect).toBe('none');
    act(() => {
      fireEvent(window, new Event(end === 'up' ? 'pointerup' : 'pointercancel'));
    });
    expect(document.body.style.userSelect).toBe('');
    if (expected) expect(onMove).toHaveBeenCalledExactlyOnceWith(...expected);
    else expect(onMove).not.toHaveBeenCalled();
    // The listeners are gone: a later move and release change nothing.
    act(() => moveTo(500));
    act(() => void fireEvent(window, new Event('pointerup')));
    expect(onMove).toHaveBeenCalledTimes(expected ? 1 : 0);
  });

  it('shifts the rows in between and numbers them as they will land', () => {
    render(<DragList n={4} onMove={vi.fn()} />);
    press(0, 120);
    act(() => moveTo(220));
    const pos = [0, 1, 2, 3].map((i) => screen.getByTestId(`row-${i}`).dataset.pos);
    expect(pos).toEqual(['2', '0', '1', '3']);
    expect(screen.getByTestId('row-1').style.transform).toBe('translateY(-44px)');
    expect(screen.getByTestId('row-0').style.transform).toBe('translateY(100px)');
    act(() => void fireEvent(window, new Event('pointerup')));
  });

  it('does nothing with a single row or another button', () => {
    const onMove = vi.fn();
    const { unmount } = render(<DragList n={1} onMove={onMove} />);
    press(0, 120);
    expect(document.body.style.userSelect).toBe('');
    unmount();
    render(<DragList n={3} onMove={onMove} />);
    fireEvent.pointerDown(screen.getByTestId('grip-0'), { button: 2, clientY: 120 });
    expect(document.body.style.userSelect).toBe('');
  });
});

describe('HeaderPreview', () => {
  const headerRows = () =>
    Array.from(screen.getByRole('region', { name: 'Prévia do cabeçalho' }).querySelectorAll('thead tr')).map(
      (tr) => Array.from(tr.querySelectorAll('th')).map((th) => th.textContent),
    );

  it('is flat for one group and for detail rows, grouped with short names for two groups', () => {
    const { rerender } = render(
      <HeaderPreview cat={DEFAULT_CATALOG} d={makePreset({ fields: ['received', 'answered'] })} />,
    );
    expect(headerRows()).toEqual([['Fila', 'Recebidas', 'Atendidas']]);
    rerender(
      <HeaderPreview
        cat={DEFAULT_CATALOG}
        d={makePreset({ type: 'calls', rowsBy: '', fields: ['entered_at', 'queue', 'wait'] })}
      />,
    );
    expect(headerRows()).toHaveLength(1);
    rerender(
      <HeaderPreview
        cat={DEFAULT_CATALOG}
        d={makePreset({ rowsBy: 'queue_day', fields: ['received', 'tme', 'answered', 'unknown_key'] })}
      />,
    );
    const rows = headerRows();
    expect(rows[0]).toEqual(['Fila', 'Dia', 'Chamadas', 'Tempo de espera na fila', 'Chamadas']);
    expect(rows[1]).toHaveLength(3);
  });

  it('shows nothing without a known column', () => {
    const { container } = render(
      <HeaderPreview cat={DEFAULT_CATALOG} d={{ ...makePreset({}), fields: ['nothing'] }} />,
    );
    expect(container).toBeEmptyDOMElement();
  });
});

describe('FilterChips', () => {
  it('the all chip empties the list; option chips toggle at the end', () => {
    const onChange = vi.fn();
    render(
      <FilterChips
        label="Filas"
        all="Todas as filas"
        options={[
          ['1', 'Um'],
          ['2', 'Dois'],
        ]}
        selected={['2', '9']}
        onChange={onChange}
      />,
    );
    expect(screen.getByRole('button', { name: 'Todas as filas' })).toHaveAttribute('aria-pressed', 'false');
    fireEvent.click(screen.getByRole('button', { name: 'Um' }));
    fireEvent.click(screen.getByRole('button', { name: 'Dois' }));
    fireEvent.click(screen.getByRole('button', { name: 'Todas as filas' }));
    expect(onChange.mock.calls).toEqual([[['2', '9', '1']], [['9']], [[]]]);
  });
});

function Editor({
  initial,
  onStep,
  extra = {},
}: {
  initial: ReportDefinition;
  onStep: () => void;
  extra?: Partial<ReportEditorProps>;
}) {
  const [draft, setDraft] = useState(initial);
  const change = (step: EditStep) => {
    onStep();
    setDraft((d) => {
      const copy = cloneReport(d);
      step(copy);
      return copy;
    });
  };
  return (
    <>
      <ReportEditor
        draft={draft}
        change={change}
        isNew
        error=""
        cat={DEFAULT_CATALOG}
        queues={[]}
        agents={[]}
        reasons={[]}
        tanduEnabled={false}
        tanduOptions={null}
        surveyOptions={null}
        example={null}
        saving={false}
        onCancel={vi.fn()}
        onPreview={vi.fn()}
        onSave={vi.fn()}
        {...extra}
      />
      <output data-testid="draft">{JSON.stringify(draft)}</output>
    </>
  );
}

const shown = (): ReportDefinition => JSON.parse(screen.getByTestId('draft').textContent ?? '{}');

describe('ReportEditor', () => {
  it('sends no step for the chosen card or chip, one per real choice', () => {
    const onStep = vi.fn();
    render(<Editor initial={makePreset({ fields: ['received', 'tme'] })} onStep={onStep} />);
    fireEvent.click(screen.getByRole('radio', { name: /^Filas/ }));
    fireEvent.click(
      within(screen.getByRole('radiogroup', { name: 'Linhas do relatório' })).getByText('Por fila'),
    );
    fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Período' })).getByText('Últimos 7 dias'));
    fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Horário' })).getByText('Dia todo'));
    expect(onStep).not.toHaveBeenCalled();
    fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Horário' })).getByText('Só um horário'));
    expect(onStep).toHaveBeenCalledTimes(1);
    expect(shown().hours).toEqual({ from: 8, to: 18 });
    expect(screen.getByTestId('editor-summary')).toHaveTextContent('Filas · 2 colunas · Últimos 7 dias');
  });

  it('"Datas fixas" starts six days ago and ends today', () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 3, 10, 0), toFake: ['Date'] });
    try {
      render(<Editor initial={makePreset({})} onStep={vi.fn()} />);
      fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Período' })).getByText('Datas fixas'));
      expect(shown().period).toEqual({ kind: 'custom', from: '2026-02-25', to: '2026-03-03' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('help box: example from the kept result, else the hint; "Mostrar também" adds the inputs before it', () => {
    const example: ReportResult = {
      report: makePreset({ fields: ['sl'] }),
      data: {
        rows: [
          { queue: 'Vendas', in_sla: 8, answered: 10, sl_base: 10, sl: 80 },
          { queue: 'Suporte', in_sla: 1, answered: 4, sl_base: 4, sl: 25 },
        ],
        days: [],
      },
      range: { start: '', end: '', label: '' },
      ranAt: new Date(),
    };
    const { unmount } = render(
      <Editor initial={makePreset({ fields: ['received', 'sl'] })} onStep={vi.fn()} />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'O que é Nível de serviço (SLA)' }));
    expect(screen.getByTestId('field-help')).toHaveTextContent(
      'Execute o relatório para ver um exemplo com os seus números.',
    );
    fireEvent.click(screen.getByRole('button', { name: /^Mostrar também/ }));
    expect(shown().fields).toEqual(['received', 'in_sla', 'answered', 'sl']);
    unmount();

    render(<Editor initial={makePreset({ fields: ['sl'] })} onStep={vi.fn()} extra={{ example }} />);
    fireEvent.click(screen.getByRole('button', { name: 'O que é Nível de serviço (SLA)' }));
    expect(screen.getByTestId('field-help')).toHaveTextContent('Exemplo (Vendas)');
  });

  it('arrows move a column and are disabled at the ends', () => {
    render(<Editor initial={makePreset({ fields: ['received', 'tme'] })} onStep={vi.fn()} />);
    expect(screen.getByRole('button', { name: 'Mover Recebidas para cima' })).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: 'Mover Recebidas para baixo' }));
    expect(shown().fields).toEqual(['tme', 'received']);
    expect(screen.getByRole('button', { name: 'Mover Recebidas para baixo' })).toBeDisabled();
  });
});

describe('useEditorOptionLists', () => {
  const ok = (data: unknown) => Promise.resolve({ success: true, data });
  const fail = () =>
    Promise.reject(new HttpError({ message: 'x', status: 503, requestSent: true, method: 'GET', url: '/u' }));

  it('logs a failed survey list, shows empty lists, and asks again when the need starts anew', async () => {
    const warn = vi.spyOn(appLog, 'warn').mockImplementation(() => undefined);
    const calls = vi
      .spyOn(supervisorApi, 'surveyOptions')
      .mockImplementationOnce(fail)
      .mockImplementationOnce(() => ok({ surveys: [{ flow_id: 9, name: 'Pós' }] }));
    const { result, rerender } = renderHook((needs) => useEditorOptionLists(needs), {
      initialProps: { tandu: false, surveys: true },
    });
    await act(async () => undefined);
    expect(warn).toHaveBeenCalledWith('supervisor_survey_options_failed', { status: 503 });
    expect(result.current.surveyOptions).toEqual({ questions: [], surveys: [] });
    rerender({ tandu: false, surveys: false });
    rerender({ tandu: false, surveys: true });
    await act(async () => undefined);
    expect(result.current.surveyOptions).toEqual({ questions: [], surveys: [{ flow_id: 9, name: 'Pós' }] });
    // A good answer is kept: no third ask.
    rerender({ tandu: false, surveys: false });
    rerender({ tandu: false, surveys: true });
    await act(async () => undefined);
    expect(calls).toHaveBeenCalledTimes(2);
  });

  it('drops an answer that comes after the need lapsed, and asks again next time', async () => {
    let answer: (v: unknown) => void = () => undefined;
    const tandu = vi
      .spyOn(supervisorApi, 'tanduOptions')
      .mockImplementationOnce(() => new Promise((r) => (answer = r)) as never)
      .mockImplementationOnce(() => ok({ queues: [{ number: '300', name: 'Vendas' }] }));
    const { result, rerender } = renderHook((needs) => useEditorOptionLists(needs), {
      initialProps: { tandu: true, surveys: false },
    });
    rerender({ tandu: false, surveys: false });
    await act(async () => answer({ success: true, data: { queues: [] } }));
    expect(result.current.tanduOptions).toBeNull();
    rerender({ tandu: true, surveys: false });
    await act(async () => undefined);
    expect(result.current.tanduOptions).toEqual({ queues: [{ number: '300', name: 'Vendas' }] });
    expect(tandu).toHaveBeenCalledTimes(2);
  });
});

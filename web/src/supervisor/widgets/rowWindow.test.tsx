import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useRecycledKeys } from './rowWindow';

type Row = { id: string; group: string };

/** A list drawn as the widgets draw theirs: one parent per group, rows keyed by the hook's keys. */
function List({ rows }: { rows: Row[] }) {
  const keys = useRecycledKeys(rows);
  const groups = [...new Set(rows.map((r) => r.group))];
  return (
    <div>
      {groups.map((g) => (
        <ul key={g} data-group={g}>
          {rows
            .filter((r) => r.group === g)
            .map((r) => (
              <li key={keys.get(r.id)} data-agent={r.id}>
                <button type="button">{r.id}</button>
              </li>
            ))}
        </ul>
      ))}
    </div>
  );
}

const rows = (list: string): Row[] =>
  list
    .split(' ')
    .filter(Boolean)
    .map((s) => {
      const [group, id] = s.split(':');
      return { id, group };
    });

const elementOf = (container: HTMLElement, id: string) =>
  container.querySelector(`[data-agent="${id}"]`) as HTMLElement;

describe('recycled keys of a long list', () => {
  it.each([
    // A newcomer takes the elements of a row that left its group; rows that stay keep theirs.
    {
      before: 'a:1 a:2 a:3',
      after: 'a:2 a:3 a:4',
      same: [
        ['2', '2'],
        ['3', '3'],
        ['1', '4'],
      ],
    },
    // A row moving to another group goes with no elements of its own there, unless one left that group.
    {
      before: 'a:1 a:2 b:3',
      after: 'a:2 b:3 b:1',
      same: [
        ['2', '2'],
        ['3', '3'],
      ],
    },
    {
      before: 'a:1 a:2 b:3',
      after: 'a:2 a:3 b:1',
      same: [
        ['2', '2'],
        ['1', '3'],
        ['3', '1'],
      ],
    },
    // Several leave and come in one render, in order.
    {
      before: 'a:1 a:2 a:3 a:4',
      after: 'a:5 a:2 a:6',
      same: [
        ['2', '2'],
        ['1', '5'],
        ['3', '6'],
      ],
    },
  ])('$before → $after', ({ before, after, same }) => {
    const view = render(<List rows={rows(before)} />);
    const was = new Map(rows(before).map((r) => [r.id, elementOf(view.container, r.id)]));
    view.rerender(<List rows={rows(after)} />);
    for (const [from, to] of same) expect(elementOf(view.container, to)).toBe(was.get(from));
    // Every row drawn once, each group in the order given.
    const groups = [...new Set(rows(after).map((r) => r.group))];
    const order = groups.flatMap((g) =>
      rows(after)
        .filter((r) => r.group === g)
        .map((r) => r.id),
    );
    expect(
      [...view.container.querySelectorAll('[data-agent]')].map((e) => (e as HTMLElement).dataset.agent),
    ).toEqual(order);
  });

  it('keeps keys unique within each group, and a staying row its key, over many random renders', () => {
    let seed = 7;
    const rnd = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    let seen: ReadonlyMap<string, number> = new Map();
    function Probe({ list }: { list: Row[] }) {
      seen = useRecycledKeys(list);
      return null;
    }
    const view = render(<Probe list={[]} />);
    let before = new Map<string, [string, number]>();
    for (let step = 0; step < 200; step++) {
      const list: Row[] = [];
      for (let id = 0; id < 30; id++)
        if (rnd() < 0.5) list.push({ id: String(id), group: 'abc'[Math.floor(rnd() * 3)] });
      view.rerender(<Probe list={list} />);
      const perGroup = new Map<string, Set<number>>();
      for (const r of list) {
        const key = seen.get(r.id)!;
        const set = perGroup.get(r.group) ?? new Set();
        expect(set.has(key)).toBe(false);
        perGroup.set(r.group, set.add(key));
        const was = before.get(r.id);
        if (was && was[0] === r.group) expect(key).toBe(was[1]);
      }
      before = new Map(list.map((r) => [r.id, [r.group, seen.get(r.id)!]]));
    }
  });

  it('never hands the focused row to another agent', () => {
    const view = render(<List rows={rows('a:1 a:2')} />);
    const focused = elementOf(view.container, '1').querySelector('button')!;
    act(() => focused.focus());
    view.rerender(<List rows={rows('a:2 a:3')} />);
    expect(elementOf(view.container, '3')).not.toBe(focused.parentElement);
    expect(focused.isConnected).toBe(false);
    // Once it has gone, its key is free again.
    const two = elementOf(view.container, '2');
    view.rerender(<List rows={rows('a:3 a:4')} />);
    expect(elementOf(view.container, '4')).toBe(two);
  });
});

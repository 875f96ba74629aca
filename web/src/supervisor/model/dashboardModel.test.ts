import { describe, expect, it } from 'vitest';
import {
  isValidDashboardsModel,
  isValidNode,
  newWidget,
  treeNeedsSurveys,
  type SplitNode,
} from './dashboardModel';
import {
  applyLayoutPreset,
  collectLeaves,
  findNode,
  newLeaf,
  newNodeId,
  newSplit,
  removeLeaf,
  splitLeaf,
} from './layoutTree';
import { defaultDashboardsModel } from './readyDashboards';

const w = (type: Parameters<typeof newWidget>[0]) => newWidget(type);
const thirds = () =>
  newSplit('row', [33.34, 33.33, 33.33], [newLeaf(w('kpis')), newLeaf(w('queues')), newLeaf(w('agents'))]);

describe('splitting a card', () => {
  it('halves the share inside a split of the same direction, the new card right after', () => {
    const a = newLeaf(w('kpis'));
    const b = newLeaf(w('queues'));
    const row = newSplit('row', [50, 50], [a, b]);
    const { root, fresh } = splitLeaf(row, a.id, 'row');
    expect(root).toBe(row);
    expect(row.sizes).toEqual([25, 25, 50]);
    expect(row.children.map((c) => c.id)).toEqual([a.id, fresh.id, b.id]);
  });

  it('wraps the card in a new split otherwise, keeping its place and share; the root becomes a split', () => {
    const a = newLeaf(w('kpis'));
    const row = newSplit('row', [50, 50], [a, newLeaf()]);
    splitLeaf(row, a.id, 'col');
    expect(row.sizes).toEqual([50, 50]);
    const inner = row.children[0] as SplitNode;
    expect(inner).toMatchObject({ kind: 'split', dir: 'col', sizes: [50, 50] });
    expect(inner.children[0]).toBe(a);

    const only = newLeaf(w('hero'));
    const { root, fresh } = splitLeaf(only, only.id, 'row');
    expect(root).toMatchObject({ kind: 'split', dir: 'row', sizes: [50, 50], children: [only, fresh] });
  });

  it('leaves the tree alone for an unknown id', () => {
    const row = thirds();
    const before = JSON.stringify(row);
    expect(splitLeaf(row, 'nope', 'row').root).toBe(row);
    expect(JSON.stringify(row)).toBe(before);
  });
});

describe('removing a card', () => {
  it.each([
    [0, [66.67, 33.33]],
    [1, [33.34, 66.66]],
    [2, [33.34, 66.66]],
  ])('from a row of thirds at %i leaves %j', (index, expected) => {
    const row = thirds();
    removeLeaf(row, row.children[index].id);
    expect(row.sizes).toHaveLength(2);
    row.sizes.forEach((s, i) => expect(s).toBeCloseTo(expected[i], 6));
  });

  it('lets the last child of a split take the split’s place and share', () => {
    const keep = newLeaf(w('hourly'));
    const gone = newLeaf(w('service'));
    const inner = newSplit('col', [50, 50], [keep, gone]);
    const outer = newSplit('row', [70, 30], [newLeaf(w('kpis')), inner]);
    removeLeaf(outer, gone.id);
    expect(outer.children[1]).toBe(keep);
    expect(outer.sizes).toEqual([70, 30]);
    // At the root, the survivor becomes the root.
    const pair = newSplit('row', [50, 50], [keep, gone]);
    expect(removeLeaf(pair, gone.id)).toBe(keep);
  });

  it('replaces the only card by a new empty card', () => {
    const only = newLeaf(w('kpis'));
    const root = removeLeaf(only, only.id);
    expect(root).toMatchObject({ kind: 'leaf', widget: null });
    expect(root.id).not.toBe(only.id);
  });
});

describe('layout presets', () => {
  it('carries the widgets over depth first and counts the dropped ones', () => {
    const types = ['kpis', 'queues', 'callers', 'agents', 'hourly', 'service'] as const;
    const six = newSplit(
      'col',
      [50, 50],
      [
        newSplit(
          'row',
          [33.34, 33.33, 33.33],
          types.slice(0, 3).map((t) => newLeaf(w(t))),
        ),
        newSplit(
          'row',
          [33.34, 33.33, 33.33],
          types.slice(3).map((t) => newLeaf(w(t))),
        ),
      ],
    );
    const { root, dropped } = applyLayoutPreset(six, 'grid4');
    expect(dropped).toBe(2);
    expect(collectLeaves(root).map((l) => l.widget?.type)).toEqual(['kpis', 'queues', 'callers', 'agents']);

    const sparse = newSplit('row', [40, 30, 30], [newLeaf(), newLeaf(w('hero')), newLeaf()]);
    const cols = applyLayoutPreset(sparse, 'cols3');
    expect(cols.dropped).toBe(0);
    expect(collectLeaves(cols.root).map((l) => l.widget?.type ?? null)).toEqual(['hero', null, null]);
    expect(applyLayoutPreset(sparse, 'unknown').root).toMatchObject({ kind: 'leaf' });
  });
});

describe('finding nodes and ids', () => {
  it('gives the parent and index, and ids never repeat', () => {
    const row = thirds();
    expect(findNode(row, row.children[2].id)).toMatchObject({ parent: row, index: 2 });
    expect(findNode(row, row.id)).toMatchObject({ parent: null });
    const ids = new Set(Array.from({ length: 500 }, () => newNodeId()));
    expect(ids.size).toBe(500);
    expect([...ids].every((id) => id.startsWith('n'))).toBe(true);
  });
});

describe('validation', () => {
  const leaf = { kind: 'leaf', id: 'a', widget: null };
  it.each([
    [leaf, true],
    [{ kind: 'leaf', id: 'a', widget: { type: 'fromTheFuture', x: 1 } }, true],
    [{ kind: 'leaf', id: 1, widget: null }, false],
    [{ kind: 'leaf', id: 'a', widget: { format: 'table' } }, false],
    [{ kind: 'split', id: 's', dir: 'row', sizes: [1, 'x'], children: [leaf, leaf] }, true],
    [{ kind: 'split', id: 's', dir: 'diag', sizes: [1, 1], children: [leaf, leaf] }, false],
    [{ kind: 'split', id: 's', dir: 'col', sizes: [1], children: [leaf] }, false],
    [{ kind: 'split', id: 's', dir: 'col', sizes: [1, 1, 1], children: [leaf, leaf] }, false],
    [{ kind: 'split', id: 's', dir: 'col', sizes: [1, 1], children: [leaf, { kind: 'x' }] }, false],
    [null, false],
  ])('node %j → %s', (node, valid) => expect(isValidNode(node)).toBe(valid));

  it.each([
    [{ dashboards: [{ id: 'd', name: 'D', root: leaf }] }, true],
    [{ dashboards: [] }, false],
    [{ dashboards: [{ id: 'd', root: leaf }] }, false],
    [{ dashboards: [{ id: 'd', name: 'D', root: { kind: 'leaf' } }] }, false],
    ['text', false],
  ])('document %j → %s', (model, valid) => expect(isValidDashboardsModel(model)).toBe(valid));
});

describe('the default document and the survey need', () => {
  it('has the four default tabs, the first active, each valid', () => {
    const model = defaultDashboardsModel();
    expect(model.version).toBe(1);
    expect(model.dashboards.map((d) => d.name)).toEqual(['Visão geral', 'Wallboard', 'Filas', 'Agentes']);
    expect(model.active).toBe(model.dashboards[0].id);
    expect(isValidDashboardsModel(model)).toBe(true);
    expect(model.dashboards.some((d) => treeNeedsSurveys(d.root))).toBe(false);
  });

  it('gives a new widget fresh copies of the default lists', () => {
    const a = newWidget('queues');
    const b = newWidget('queues', { columns: ['sl'] });
    a.columns?.push('extra');
    expect(newWidget('queues').columns).not.toContain('extra');
    expect(b).toMatchObject({
      format: 'table',
      columns: ['sl'],
      chart: 'volume',
      sort: null,
      queues: [],
      title: '',
    });
    expect(newWidget('callers').sort).toEqual({ key: 'wait', dir: -1 });
  });

  it.each([
    [newWidget('surveys'), true],
    [newWidget('hero', { metric: 'surveyNps' }), true],
    [newWidget('hero'), false],
    [newWidget('queues', { columns: ['total', 'surveyAnswers'] }), true],
    [newWidget('chats', { chatMetrics: ['surveyNps'] }), true],
    [newWidget('kpis', { alerts: [{ id: 'r', metric: 'surveyNps' }] }), true],
    [newWidget('kpis'), false],
  ])('%j needs surveys: %s', (widget, needs) => expect(treeNeedsSurveys(newLeaf(widget))).toBe(needs));
});

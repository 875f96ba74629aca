import type { LayoutNode } from '../model/dashboardModel';

export function LayoutThumb({ node }: { node: LayoutNode }) {
  if (node.kind === 'leaf') return <div className="h-full w-full rounded-[2px] bg-line-strong" />;
  return (
    <div
      className="flex h-full w-full"
      style={{ flexDirection: node.dir === 'row' ? 'row' : 'column', gap: 3 }}
    >
      {node.children.map((child, i) => (
        <div
          key={child.id}
          className="min-h-0 min-w-0"
          style={{ flexGrow: node.sizes[i] || 0, flexBasis: 0 }}
        >
          <LayoutThumb node={child} />
        </div>
      ))}
    </div>
  );
}

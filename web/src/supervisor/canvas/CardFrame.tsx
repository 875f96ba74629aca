import { Columns2, Rows2, Settings2, Trash2 } from 'lucide-react';
import { memo, useLayoutEffect, useRef, useState } from 'react';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import {
  WIDGET_FORMAT_LABELS,
  WIDGET_TYPES,
  availableWidgetTypes,
  isKnownWidgetType,
  newWidget,
  type LeafNode,
  type WidgetFormat,
} from '../model/dashboardModel';
import { WidgetBody } from '../widgets/WidgetBody';
import type { CanvasContext } from './canvasTypes';
import { CardErrorBoundary } from './CardErrorBoundary';
import { cardCaption, cardTitle, heroTooltip } from './cardTitle';
import { GENERIC_CARD_ICON, WIDGET_FORMAT_ICONS, widgetIconOf } from './widgetIcons';
import { WidgetPicker } from './WidgetPicker';

interface Size {
  width: number;
  height: number;
}

/** The body's content box in whole pixels; a change under 1 px in both directions is not a change. */
function useBodySize() {
  const ref = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return undefined;
    const apply = (width: number, height: number) => {
      const next = { width: Math.max(0, Math.floor(width)), height: Math.max(0, Math.floor(height)) };
      setSize((prev) =>
        Math.abs(prev.width - next.width) < 1 && Math.abs(prev.height - next.height) < 1 ? prev : next,
      );
    };
    const style = getComputedStyle(el);
    const padX = parseFloat(style.paddingLeft || '0') + parseFloat(style.paddingRight || '0');
    const padY = parseFloat(style.paddingTop || '0') + parseFloat(style.paddingBottom || '0');
    apply(el.clientWidth - padX, el.clientHeight - padY);
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver((entries) => {
      const box = entries[0]?.contentRect;
      if (box) apply(box.width, box.height);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return { ref, size };
}

function CardFrameView({ leaf, ctx }: { leaf: LeafNode; ctx: CanvasContext }) {
  const { ref, size } = useBodySize();
  const widget = leaf.widget;
  const known = widget != null && isKnownWidgetType(widget.type);
  const Icon = widget ? widgetIconOf(widget.type) : GENERIC_CARD_ICON;
  const title = widget ? cardTitle(widget, ctx.data) : 'Card vazio';
  const caption = widget ? cardCaption(widget, ctx.data) : '';
  const formats: readonly WidgetFormat[] =
    widget && isKnownWidgetType(widget.type) ? WIDGET_TYPES[widget.type].formats : [];
  const tools = !ctx.presentation;
  const { data } = ctx;

  return (
    <section
      aria-label={title}
      data-testid="dashboard-card"
      data-node={leaf.id}
      className={cn(
        'flex h-full w-full min-h-0 min-w-0 flex-col overflow-hidden rounded-xl border bg-surface shadow-card',
        ctx.editing ? 'border-dashed border-line-strong' : 'border-line',
      )}
    >
      <header className="flex h-9 shrink-0 items-center gap-1.5 border-b border-line px-2.5">
        <Icon size={15} className="shrink-0 text-fg-3" aria-hidden="true" />
        <h2
          className="min-w-0 truncate text-[13px] font-semibold text-fg"
          title={widget?.type === 'hero' ? heroTooltip(widget) : title}
        >
          {title}
        </h2>
        {caption && <span className="min-w-0 truncate text-[12px] text-fg-3">· {caption}</span>}
        <div className="ml-auto flex shrink-0 items-center gap-0.5">
          {tools && known && formats.length > 1 && (
            <div
              role="radiogroup"
              aria-label="Formato"
              className="mr-1 flex items-center rounded-md bg-app p-0.5"
            >
              {formats.map((format) => {
                const FormatIcon = WIDGET_FORMAT_ICONS[format];
                const on = widget.format === format;
                return (
                  <button
                    key={format}
                    type="button"
                    role="radio"
                    aria-checked={on}
                    aria-label={WIDGET_FORMAT_LABELS[format]}
                    title={WIDGET_FORMAT_LABELS[format]}
                    onClick={() =>
                      !on &&
                      ctx.changeWidget(leaf.id, (w) => {
                        w.format = format;
                      })
                    }
                    className={cn(
                      'flex h-6 w-6 items-center justify-center rounded text-fg-3 transition-colors',
                      on ? 'bg-surface text-primary-600 shadow-card dark:text-primary-300' : 'hover:text-fg',
                    )}
                  >
                    <FormatIcon size={13} aria-hidden="true" />
                  </button>
                );
              })}
            </div>
          )}
          {tools && known && (
            <IconButton
              size={26}
              title="Configurar card"
              aria-label="Configurar card"
              onClick={() => ctx.configure(leaf.id)}
            >
              <Settings2 size={14} />
            </IconButton>
          )}
          {tools && ctx.editing && (
            <>
              <IconButton
                size={26}
                title="Dividir lado a lado"
                aria-label="Dividir lado a lado"
                onClick={() => ctx.splitCard(leaf.id, 'row')}
              >
                <Columns2 size={14} />
              </IconButton>
              <IconButton
                size={26}
                title="Dividir empilhado"
                aria-label="Dividir empilhado"
                onClick={() => ctx.splitCard(leaf.id, 'col')}
              >
                <Rows2 size={14} />
              </IconButton>
              <IconButton
                size={26}
                tone="danger"
                title="Remover card"
                aria-label="Remover card"
                onClick={() => ctx.removeCard(leaf.id)}
              >
                <Trash2 size={14} />
              </IconButton>
            </>
          )}
        </div>
      </header>
      <div ref={ref} className="relative min-h-0 flex-1 overflow-auto [contain:strict]">
        {size.width > 0 &&
          (widget ? (
            <CardErrorBoundary>
              <WidgetBody
                widget={widget}
                data={data}
                width={size.width}
                height={size.height}
                onChange={(edit) => ctx.changeWidget(leaf.id, edit)}
                onAgent={ctx.openAgent}
              />
            </CardErrorBoundary>
          ) : (
            <WidgetPicker
              types={availableWidgetTypes(
                data.tanduEnabled,
                data.chatEnabled,
                data.botsEnabled,
                data.surveysEnabled,
              )}
              onPick={(type) => ctx.setWidget(leaf.id, newWidget(type))}
            />
          ))}
      </div>
    </section>
  );
}

export const CardFrame = memo(CardFrameView);

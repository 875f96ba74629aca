import { keyboardScrollProps, useKeyboardScroll } from '../../core/ui/ScrollPane';
import { Columns2, Rows2, Settings2, Trash2, type LucideIcon } from 'lucide-react';
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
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
import { useCanvasData, type CanvasContext } from './canvasTypes';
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

const NO_FORMATS: readonly WidgetFormat[] = [];

type CardAction =
  | { kind: 'format'; format: WidgetFormat }
  | { kind: 'configure' }
  | { kind: 'split'; dir: 'row' | 'col' }
  | { kind: 'remove' };

interface CardToolsProps {
  format: string | null;
  formats: readonly WidgetFormat[];
  configurable: boolean;
  editing: boolean;
  act: (action: CardAction) => void;
}

/**
 * The header's buttons, drawn again only when what they offer changes: the page draws every card at each feed
 * frame, and these icons are the same from one frame to the next.
 */
const CardTools = memo(function CardTools({ format, formats, configurable, editing, act }: CardToolsProps) {
  return (
    <div className="ml-auto flex shrink-0 items-center gap-0.5">
      {formats.length > 1 && (
        <div
          role="radiogroup"
          aria-label="Formato"
          className="mr-1 flex items-center rounded-md bg-app p-0.5"
        >
          {formats.map((f) => {
            const FormatIcon = WIDGET_FORMAT_ICONS[f];
            const on = format === f;
            return (
              <button
                key={f}
                type="button"
                role="radio"
                aria-checked={on}
                tabIndex={on ? 0 : -1}
                onKeyDown={onRadioKeyDown}
                aria-label={WIDGET_FORMAT_LABELS[f]}
                title={WIDGET_FORMAT_LABELS[f]}
                onClick={() => !on && act({ kind: 'format', format: f })}
                className={cn(
                  'flex h-6 w-6 items-center justify-center rounded text-fg-3 transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400',
                  on ? 'bg-surface text-primary-600 shadow-card dark:text-primary-300' : 'hover:text-fg',
                )}
              >
                <FormatIcon size={13} aria-hidden="true" />
              </button>
            );
          })}
        </div>
      )}
      {configurable && (
        <IconButton
          size={26}
          title="Configurar card"
          aria-label="Configurar card"
          onClick={() => act({ kind: 'configure' })}
        >
          <Settings2 size={14} />
        </IconButton>
      )}
      {editing && (
        <>
          <IconButton
            size={26}
            title="Dividir lado a lado"
            aria-label="Dividir lado a lado"
            onClick={() => act({ kind: 'split', dir: 'row' })}
          >
            <Columns2 size={14} />
          </IconButton>
          <IconButton
            size={26}
            title="Dividir empilhado"
            aria-label="Dividir empilhado"
            onClick={() => act({ kind: 'split', dir: 'col' })}
          >
            <Rows2 size={14} />
          </IconButton>
          <IconButton
            size={26}
            tone="danger"
            title="Remover card"
            aria-label="Remover card"
            onClick={() => act({ kind: 'remove' })}
          >
            <Trash2 size={14} />
          </IconButton>
        </>
      )}
    </div>
  );
});

interface CardHeaderProps extends CardToolsProps {
  Icon: LucideIcon;
  title: string;
  tooltip: string;
  caption: string;
}

/** The card's header, drawn again only when its title, caption or tools change, not at each feed frame. */
const CardHeader = memo(function CardHeader({ Icon, title, tooltip, caption, ...tools }: CardHeaderProps) {
  return (
    // One line while the title keeps a few words beside the tools; on a card too narrow for both the tools
    // go under it, so a title never shrinks to its first letters.
    <header className="flex min-h-9 shrink-0 flex-wrap items-center gap-x-1.5 gap-y-0.5 border-b border-line px-2.5 py-1">
      <Icon size={15} className="shrink-0 text-fg-3" aria-hidden="true" />
      <h2
        className="min-w-0 flex-1 basis-0 truncate text-[13px] font-semibold text-fg"
        style={{ minWidth: 'min(7.5em, 70%)' }}
        title={tooltip}
      >
        {title}
      </h2>
      {caption && (
        <span className="min-w-0 truncate text-[12px] text-fg-3" title={caption}>
          · {caption}
        </span>
      )}
      <CardTools {...tools} />
    </header>
  );
});

function CardFrameView({ leaf, ctx }: { leaf: LeafNode; ctx: CanvasContext }) {
  const data = useCanvasData();
  const { ref, size } = useBodySize();
  const reach = useKeyboardScroll(ref);
  // The page's callbacks are new at each of its draws; the buttons keep one function that uses the latest.
  const latest = useRef({ ctx, leafId: leaf.id });
  latest.current = { ctx, leafId: leaf.id };
  const act = useCallback((action: CardAction) => {
    const { ctx: c, leafId } = latest.current;
    if (action.kind === 'format') {
      c.changeWidget(leafId, (w) => {
        w.format = action.format;
      });
    } else if (action.kind === 'configure') c.configure(leafId);
    else if (action.kind === 'split') c.splitCard(leafId, action.dir);
    else c.removeCard(leafId);
  }, []);
  const widget = leaf.widget;
  const known = widget != null && isKnownWidgetType(widget.type);
  const Icon = widget ? widgetIconOf(widget.type) : GENERIC_CARD_ICON;
  const title = widget ? cardTitle(widget, data) : 'Card vazio';
  const caption = widget ? cardCaption(widget, data) : '';
  const formats: readonly WidgetFormat[] =
    widget && isKnownWidgetType(widget.type) ? WIDGET_TYPES[widget.type].formats : [];
  const tools = !ctx.presentation;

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
      <CardHeader
        Icon={Icon}
        title={title}
        tooltip={widget?.type === 'hero' ? heroTooltip(widget) : title}
        caption={caption}
        format={widget?.format ?? null}
        formats={tools && known ? formats : NO_FORMATS}
        configurable={tools && known}
        editing={tools && ctx.editing}
        act={act}
      />
      <div
        ref={ref}
        className="relative min-h-0 flex-1 overflow-auto outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-primary-400 [contain:strict]"
        {...keyboardScrollProps(reach, `Conteúdo de ${title}`)}
      >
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

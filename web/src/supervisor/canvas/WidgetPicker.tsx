import { WIDGET_TYPES, type WidgetType } from '../model/dashboardModel';
import { widgetIconOf } from './widgetIcons';

export function WidgetPicker({
  types,
  onPick,
}: {
  types: readonly WidgetType[];
  onPick: (type: WidgetType) => void;
}) {
  return (
    <div className="flex h-full flex-col gap-3 overflow-auto p-4">
      <h3 className="text-[13px] font-semibold text-fg-2">Escolha o conteúdo</h3>
      <div className="grid gap-2" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))' }}>
        {types.map((type) => {
          const Icon = widgetIconOf(type);
          return (
            <button
              key={type}
              type="button"
              onClick={() => onPick(type)}
              className="flex items-start gap-2.5 rounded-lg border border-line bg-surface p-3 text-left transition-colors hover:border-primary-400 hover:bg-hover focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary-400"
            >
              <Icon size={18} className="mt-0.5 shrink-0 text-primary-500" aria-hidden="true" />
              <span className="min-w-0">
                <span className="block text-[13px] font-medium text-fg">{WIDGET_TYPES[type].label}</span>
                <span className="block text-[12px] leading-snug text-fg-3">
                  {WIDGET_TYPES[type].description}
                </span>
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}

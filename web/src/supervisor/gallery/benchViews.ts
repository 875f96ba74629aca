import type { ComponentType } from 'react';
import type { WidgetProps } from '../widgets/widgetProps';
import { WIDGET_VIEWS } from '../widgets/WidgetBody';

/** The widget views the bench can draw, by widget type: the same table the cards draw from. */
export const BENCH_VIEWS: Record<string, ComponentType<WidgetProps>> = WIDGET_VIEWS;

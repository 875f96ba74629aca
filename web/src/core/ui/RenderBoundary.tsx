import { Component, type ReactNode } from 'react';
import { appLog } from '../log/appLog';
import { Button } from './Button';
import { EmptyState } from './EmptyState';

export interface RenderBoundaryProps {
  /** The component's name in the log line. */
  name: string;
  children?: ReactNode;
  /** The notice's title in place of the failed part. */
  title?: string;
  /** Offers "Tentar novamente", which draws the part again. */
  retry?: boolean;
  /** The log line's event. */
  event?: string;
  className?: string;
}

/** A frame's boundary name, with its title when the title is a text: "DialogFrame: Transferir". */
export function framedName(frame: string, title: unknown): string {
  return typeof title === 'string' && title ? `${frame}: ${title}` : frame;
}

interface State {
  failed: boolean;
}

/**
 * Keeps a part of the screen that fails to draw inside its own place: a short notice stands there, and
 * the shell, the navigation, the phone and the hub around it go on as before.
 */
export class RenderBoundary extends Component<RenderBoundaryProps, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    appLog.error(this.props.event ?? 'ui_render_failed', {
      component: this.props.name,
      error: error instanceof Error ? error.message : String(error),
    });
  }

  private readonly again = () => this.setState({ failed: false });

  render() {
    if (!this.state.failed) return this.props.children;
    const { title = 'Não foi possível mostrar esta parte', retry = true, className } = this.props;
    return (
      <EmptyState
        compact
        title={title}
        className={className}
        action={
          retry ? (
            <Button size="sm" variant="secondary" onClick={this.again}>
              Tentar novamente
            </Button>
          ) : undefined
        }
      />
    );
  }
}

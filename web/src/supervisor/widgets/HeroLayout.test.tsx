import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { Sparkline } from '../charts/Sparkline';
import type { Widget } from '../model/dashboardModel';
import { heroFontSizes, HeroLayout } from './HeroLayout';

const hero = (alerts: unknown[] = []): Widget =>
  ({ type: 'hero', format: 'cards', queues: [], title: '', metric: 'tme', alerts }) as unknown as Widget;

describe('hero layout', () => {
  it.each([
    // 6 × 0.65 + 2 × 0.34 = 4.58 em; min(76, 256 / 4.58) = 55.9.
    { text: '00:00:42', w: 300, h: 200, value: 56, label: 13 },
    // Short texts count as 1.8 em wide; the height limits: 500 × 0.38 = 190, kept at 132.
    { text: '7', w: 900, h: 500, value: 132, label: 18 },
    { text: '1.234.567', w: 120, h: 120, value: 40, label: 13 },
    { text: '85%', w: 400, h: 240, value: 91, label: 16 },
  ])('sizes $text in $w × $h at $value px with a $label px label', ({ text, w, h, value, label }) => {
    expect(heroFontSizes(w, h, text)).toEqual({ value, label });
  });

  it('shows the label, the number and the context, with no alert colour without a hit', () => {
    render(
      <HeroLayout
        widget={hero()}
        metric="tme"
        hero={{ value: 42, text: '00:00:42', ctx: 'das atendidas hoje' }}
        width={300}
        height={200}
      />,
    );
    const block = screen.getByTestId('hero');
    expect(block).toHaveTextContent('TME · Tempo médio de espera00:00:42das atendidas hoje');
    expect(block).not.toHaveClass('qlm-alert-blink');
    expect(block.style.getPropertyValue('--alert-bg')).toBe('');
    expect(screen.getByText('00:00:42').style.fontSize).toBe('56px');
  });

  it('colours and blinks on a hit and leaves out an empty context line', () => {
    const rule = { id: 'a', metric: 'tme', op: 'gt', value: 30, color: 'orange', blink: true };
    render(
      <HeroLayout
        widget={hero([rule])}
        metric="tme"
        hero={{ value: 42, text: '00:00:42', ctx: '' }}
        width={300}
        height={200}
      />,
    );
    const block = screen.getByTestId('hero');
    expect(block).toHaveClass('qlm-alert-blink');
    expect(block).toHaveAttribute('title', 'Alerta: TME · Tempo médio de espera maior que 00:00:30');
    expect(block.children).toHaveLength(3);
    expect(block).toHaveTextContent('maior que 00:00:30');
    expect(screen.getByText('00:00:42').style.color).toBe('rgb(var(--c-orange))');
  });

  describe('drawn again by the feed', () => {
    afterEach(() => useSessionStore.setState({ theme: 'light' }));
    const widget = hero([{ id: 'a', metric: 'tme', op: 'gt', value: 30, color: 'orange' }]);
    const layout = (value: number, text: string, ctx: string, curve: number[]) => (
      <HeroLayout
        widget={widget}
        metric="tme"
        hero={{ value, text, ctx }}
        width={300}
        height={200}
        sparkline={
          <div>
            <Sparkline values={curve} width={200} height={40} color="blue" />
          </div>
        }
      />
    );

    it('follows a new text, context, alert and curve, and takes a new theme', () => {
      const { container, rerender } = render(layout(12, '00:00:12', 'a', [1, 2, 1]));
      const block = screen.getByTestId('hero');
      const curve = () => container.querySelector('path')?.getAttribute('d');
      const first = curve();
      rerender(layout(12.4, '00:00:12', 'b', [1, 2, 1]));
      expect(block).toHaveTextContent(/00:00:12b$/);
      rerender(layout(12.4, '00:00:12', 'b', [1, 2, 2]));
      expect(curve()).not.toBe(first);
      rerender(layout(31, '00:00:31', 'b', [1, 2, 2]));
      expect(block).toHaveAttribute('title', expect.stringMatching(/^Alerta: /));
      const light = block.getAttribute('style');
      act(() => useSessionStore.setState({ theme: 'dark' }));
      expect(block.getAttribute('style')).not.toBe(light);
    });
  });
});

import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Avatar } from './Avatar';
import { Button } from './Button';
import { cn } from './cn';
import { CountBadge } from './CountBadge';
import { showFlash, useFlashStore } from './flash';
import { FlashHost } from './FlashHost';
import { PageHeader } from './PageHeader';
import { SegmentedTabs } from './SegmentedTabs';

/** A matchMedia stand-in whose answer follows a settable window width. */
function fakeMatchMedia(initialWidth: number) {
  let width = initialWidth;
  const listeners = new Set<() => void>();
  const matches = (query: string) => {
    const max = /max-width:\s*([\d.]+)px/.exec(query);
    return max ? width <= Number(max[1]) : false;
  };
  vi.stubGlobal('matchMedia', (query: string) => ({
    get matches() {
      return matches(query);
    },
    media: query,
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  }));
  return (next: number) => {
    width = next;
    act(() => listeners.forEach((fn) => fn()));
  };
}

describe('UI kit widgets', () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('lets the later of two conflicting utilities win in cn', () => {
    expect(cn('px-2 text-fg-2', { hidden: false, 'text-danger': true }, ['px-4', null])).toBe(
      'text-danger px-4',
    );
    expect(cn('h-9 text-[13px]', 'text-fg')).toBe('h-9 text-[13px] text-fg');
  });

  it.each([
    [undefined, null],
    [0, null],
    [-2, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
  ])('CountBadge of %s shows %s', (count, shown) => {
    const { container } = render(<CountBadge count={count} />);
    if (shown === null) expect(container).toBeEmptyDOMElement();
    else expect(container).toHaveTextContent(shown);
  });

  it('shows the back bar only below 768 px and follows a resize', () => {
    const resize = fakeMatchMedia(767);
    const onBack = vi.fn();
    render(<PageHeader title="Contatos" onBack={onBack} />);
    fireEvent.click(screen.getByRole('button', { name: 'Voltar' }));
    expect(onBack).toHaveBeenCalledTimes(1);
    resize(768);
    expect(screen.queryByText('Contatos')).not.toBeInTheDocument();
    resize(500);
    expect(screen.getByText('Contatos')).toBeInTheDocument();
  });

  it('takes no room when no media queries can be asked', () => {
    vi.stubGlobal('matchMedia', undefined);
    const { container } = render(<PageHeader title="Contatos" />);
    expect(container).toBeEmptyDOMElement();
  });

  it('disables a loading button and puts the spinner in place of its icon', () => {
    const onClick = vi.fn();
    render(
      <Button loading icon={<svg data-testid="icone" />} onClick={onClick}>
        Salvar
      </Button>,
    );
    const button = screen.getByRole('button', { name: 'Salvar' });
    expect(button).toBeDisabled();
    expect(screen.queryByTestId('icone')).not.toBeInTheDocument();
    expect(button.querySelector('.animate-spin')).not.toBeNull();
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });

  it('sizes the avatar text and its presence dot by the avatar size', () => {
    const { container } = render(
      <>
        <Avatar name="Ana Souza" size={48} presence="busy" />
        <Avatar name="+55 11 4000-1000" size={20} />
      </>,
    );
    const [big, small] = Array.from(container.children) as HTMLElement[];
    expect(big).toHaveTextContent('AS');
    expect(big.style.fontSize).toBe('17px');
    const dot = big.querySelector<HTMLElement>('[data-presence="busy"]')!;
    expect(dot.style.width).toBe('14px');
    expect(dot).toHaveAttribute('title', 'Ocupado');
    expect(small).toHaveTextContent('#');
    expect(small.style.fontSize).toBe('10px');
  });

  it('selects the tab of the value and reports presses', () => {
    const onChange = vi.fn();
    render(
      <SegmentedTabs
        value="abertas"
        onChange={onChange}
        options={[
          { value: 'abertas', label: 'Abertas', badge: 3 },
          { value: 'fechadas', label: 'Fechadas', badge: 0 },
        ]}
      />,
    );
    expect(screen.getByRole('tab', { name: /Abertas/ })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByRole('tab', { name: /Abertas/ })).toHaveTextContent('Abertas3');
    expect(screen.getByRole('tab', { name: 'Fechadas' })).toHaveAttribute('aria-selected', 'false');
    fireEvent.click(screen.getByRole('tab', { name: 'Fechadas' }));
    expect(onChange).toHaveBeenCalledWith('fechadas');
  });

  it('shows flashes in the document body as a polite status region', () => {
    vi.useFakeTimers();
    try {
      useFlashStore.setState({ items: [] });
      const { container } = render(<FlashHost />);
      expect(screen.queryByRole('status')).not.toBeInTheDocument();
      act(() => showFlash('Falha ao salvar', 'error'));
      const region = screen.getByRole('status');
      expect(region.parentElement).toBe(document.body);
      expect(container).toBeEmptyDOMElement();
      expect(screen.getByText('Falha ao salvar')).toHaveAttribute('data-tone', 'error');
      act(() => vi.advanceTimersByTime(5000));
      expect(screen.queryByRole('status')).not.toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });
});

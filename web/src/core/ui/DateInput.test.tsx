import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { DateInput } from './DateInput';

function Harness({ initial = '', max, min }: { initial?: string; max?: string; min?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <DateInput value={value} onChange={setValue} max={max} min={min} />
      <output data-testid="value">{value}</output>
      <button type="button" onClick={() => setValue('2030-01-02')}>
        de fora
      </button>
    </>
  );
}

const field = () => screen.getByPlaceholderText('dd/mm/aaaa');
const stored = () => screen.getByTestId('value').textContent;

describe('DateInput', () => {
  afterEach(cleanup);

  it('masks the typing and commits when the date is complete', async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.type(field(), '3112202');
    expect(field()).toHaveValue('31/12/202');
    expect(field()).not.toHaveAttribute('aria-invalid');
    expect(stored()).toBe('');
    await user.type(field(), '4');
    expect(field()).toHaveValue('31/12/2024');
    expect(stored()).toBe('2024-12-31');
    expect(field()).not.toHaveAttribute('aria-invalid');
  });

  it('marks a date outside the range and restores the last accepted one on leaving', async () => {
    const user = userEvent.setup();
    render(<Harness initial="2024-05-01" max="2024-06-30" />);
    expect(field()).toHaveValue('01/05/2024');
    await user.clear(field());
    await user.type(field(), '31122024');
    expect(field()).toHaveAttribute('aria-invalid', 'true');
    expect(stored()).toBe('2024-05-01');
    await user.tab();
    expect(field()).toHaveValue('01/05/2024');
    expect(field()).not.toHaveAttribute('aria-invalid');
  });

  it.each([
    ['an impossible day', '31022024', undefined],
    ['a year before 1900', '01011899', undefined],
    ['a date before min', '01012024', '2024-02-01'],
  ])('refuses %s', async (_case, typed, min) => {
    const user = userEvent.setup();
    render(<Harness initial="2024-03-10" min={min} />);
    await user.clear(field());
    await user.type(field(), typed);
    expect(field()).toHaveAttribute('aria-invalid', 'true');
    expect(stored()).toBe('2024-03-10');
  });

  it('leaves an incomplete text alone on Enter and sends a complete one once', async () => {
    const onChange = vi.fn();
    function Spy() {
      const [value, setValue] = useState('');
      return (
        <DateInput
          value={value}
          onChange={(next) => {
            onChange(next);
            setValue(next);
          }}
        />
      );
    }
    const user = userEvent.setup();
    render(<Spy />);
    await user.type(field(), '3112{Enter}');
    expect(onChange).not.toHaveBeenCalled();
    expect(field()).not.toHaveAttribute('aria-invalid');
    await user.type(field(), '2024{Enter}');
    expect(onChange.mock.calls).toEqual([['2024-12-31']]);
  });

  it('clears the value when the field is emptied and left', async () => {
    const user = userEvent.setup();
    render(<Harness initial="2024-05-01" />);
    await user.clear(field());
    await user.tab();
    expect(stored()).toBe('');
    expect(field()).toHaveValue('');
  });

  it('follows a value set from outside and drops the invalid mark', async () => {
    const user = userEvent.setup();
    render(<Harness initial="2024-05-01" />);
    await user.clear(field());
    await user.type(field(), '31022024');
    expect(field()).toHaveAttribute('aria-invalid', 'true');
    await user.click(screen.getByRole('button', { name: 'de fora' }));
    expect(field()).toHaveValue('02/01/2030');
    expect(field()).not.toHaveAttribute('aria-invalid');
  });

  it('falls back to focusing the hidden date field when no picker can be shown', async () => {
    const user = userEvent.setup();
    const { container } = render(<Harness />);
    const native = container.querySelector<HTMLInputElement>('input[type="date"]')!;
    native.showPicker = () => {
      throw new DOMException('not allowed', 'NotAllowedError');
    };
    await user.click(screen.getByTitle('Abrir o calendário'));
    expect(native).toHaveFocus();
  });
});

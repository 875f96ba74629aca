/**
 * The main button of a list item that also holds action buttons: it covers the whole item, under the
 * actions (drawn with `relative z-[1]`), so a click anywhere but on an action is its own, and the actions
 * stand beside it rather than inside it, where a screen reader would hide them.
 */
export function RowMainButton({
  label,
  pressed,
  onClick,
}: {
  label: string;
  pressed: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      aria-label={label}
      title={label}
      onClick={onClick}
      className="absolute inset-0 rounded-[inherit] outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-primary-400"
    />
  );
}

import { X } from 'lucide-react';
import { IconButton } from './IconButton';

interface FilterInputProps {
  value: string;
  onChange: (value: string) => void;
  label: string;
  placeholder: string;
}

/** A list's filter text and its clear button; the caller's label around it draws the frame and the icon. */
export function FilterInput({ value, onChange, label, placeholder }: FilterInputProps) {
  return (
    <>
      <input
        type="text"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder}
        aria-label={label}
        className="min-w-0 flex-1 bg-transparent text-[13px] text-fg outline-none placeholder:text-fg-3"
      />
      {value !== '' && (
        <IconButton size={24} title="Limpar" aria-label="Limpar" onClick={() => onChange('')}>
          <X size={14} aria-hidden="true" />
        </IconButton>
      )}
    </>
  );
}

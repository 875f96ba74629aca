// The picker package itself: loaded only when a picker is first opened, so the start of the app never
// pays for it.
import Picker, { type Categories, type EmojiClickData } from 'emoji-picker-react';
import { useSessionStore } from '../../session/sessionStore';

export const EMOJI_CATEGORIES: { category: string; name: string }[] = [
  { category: 'suggested', name: 'Recentes' },
  { category: 'smileys_people', name: 'Rostos e Pessoas' },
  { category: 'animals_nature', name: 'Animais e Natureza' },
  { category: 'food_drink', name: 'Comida e Bebida' },
  { category: 'travel_places', name: 'Viagens e Lugares' },
  { category: 'activities', name: 'Atividades' },
  { category: 'objects', name: 'Objetos' },
  { category: 'symbols', name: 'Símbolos' },
  { category: 'flags', name: 'Bandeiras' },
];

export default function EmojiPickerPanel({
  onPick,
  width,
  height,
}: {
  onPick(emoji: string): void;
  width: number | string;
  height: number | string;
}) {
  const dark = useSessionStore((s) => s.theme === 'dark');
  return (
    <Picker
      onEmojiClick={(data: EmojiClickData) => onPick(data.emoji)}
      theme={dark ? 'dark' : 'light'}
      width={width}
      height={height}
      searchPlaceholder="Buscar..."
      previewConfig={{ showPreview: false }}
      emojiStyle="native"
      categories={EMOJI_CATEGORIES.map((c) => ({ category: c.category as Categories, name: c.name }))}
    />
  );
}

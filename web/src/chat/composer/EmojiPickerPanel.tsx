// The picker package itself: loaded only when a picker is first opened, so the start of the app never
// pays for it.
import Picker, { type Categories, type EmojiClickData, type EmojiData } from 'emoji-picker-react';
import emojiDataUrl from 'emoji-picker-react/dist/data/emojis-pt.json?url';
import { readAppJson } from '../../core/appAsset';
import { useSessionStore } from '../../session/sessionStore';

// The emoji list, with its Portuguese names for the search, is a file of its own read when a picker first
// opens: in the one script it would weigh about 190 KB that every start parses. The build leaves the
// package's own English list out.
let dataLoad: Promise<EmojiData> | null = null;
function loadEmojiData(): Promise<EmojiData> {
  dataLoad ??= readAppJson<EmojiData>(emojiDataUrl).catch((e: unknown) => {
    // A later opening tries again.
    dataLoad = null;
    throw e;
  });
  return dataLoad;
}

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

// Every text the picker shows or announces; its own are English.
const LABELS = {
  searchPlaceholder: 'Buscar...',
  searchLabel: 'Digite para buscar um emoji',
  searchClear: 'Limpar',
  searchResultsNone: 'Nenhum emoji encontrado',
  searchResultsOne: '1 emoji encontrado. Use as setas para cima e para baixo para navegar.',
  searchResultsMany: '%n emojis encontrados. Use as setas para cima e para baixo para navegar.',
  categoryNavigation: 'Categorias',
  reactions: 'Reações',
  expandReactions: 'Mostrar todos os emojis',
  loading: 'Carregando…',
  loadingError: 'Não foi possível carregar os emojis.',
  retryLoading: 'Tentar de novo',
  skinToneNeutral: 'Tom de pele neutro',
  skinToneLight: 'Tom de pele claro',
  skinToneMediumLight: 'Tom de pele médio-claro',
  skinToneMedium: 'Tom de pele médio',
  skinToneMediumDark: 'Tom de pele médio-escuro',
  skinToneDark: 'Tom de pele escuro',
};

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
      searchPlaceholder={LABELS.searchPlaceholder}
      labels={LABELS}
      previewConfig={{ showPreview: false }}
      emojiStyle="native"
      emojiData={loadEmojiData}
      categories={EMOJI_CATEGORIES.map((c) => ({ category: c.category as Categories, name: c.name }))}
    />
  );
}

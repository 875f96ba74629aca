/** The sections of the settings page and the search that picks among them. */
import {
  Info,
  Keyboard,
  Palette,
  PanelLeft,
  SlidersHorizontal,
  UserRound,
  Volume2,
  Wifi,
  type LucideIcon,
} from 'lucide-react';

export type SettingsSectionKey =
  'geral' | 'aparencia' | 'navegacao' | 'atalhos' | 'audio' | 'conta' | 'conexao' | 'sobre';

export interface SettingsSectionInfo {
  key: SettingsSectionKey;
  label: string;
  keywords: string;
  title: string;
  icon: LucideIcon;
}

export const SETTINGS_SECTIONS: readonly SettingsSectionInfo[] = [
  {
    key: 'geral',
    label: 'Geral',
    keywords: 'comportamento janela ligação chat iniciar windows teams controle',
    title: 'Comportamento',
    icon: SlidersHorizontal,
  },
  { key: 'aparencia', label: 'Aparência', keywords: 'tema claro escuro', title: 'Tema', icon: Palette },
  {
    key: 'navegacao',
    label: 'Navegação',
    keywords: 'barra lateral ordem itens',
    title: 'Ordem da barra lateral',
    icon: PanelLeft,
  },
  {
    key: 'atalhos',
    label: 'Atalhos',
    keywords: 'teclado atalho tecla combinação',
    title: 'Atalhos de teclado',
    icon: Keyboard,
  },
  {
    key: 'audio',
    label: 'Áudio',
    keywords: 'microfone alto-falante headset dispositivo nível testar',
    title: 'Dispositivos',
    icon: Volume2,
  },
  {
    key: 'conta',
    label: 'Conta',
    keywords: 'nome email ramal servidor sair',
    title: 'Sua conta',
    icon: UserRound,
  },
  {
    key: 'conexao',
    label: 'Conexão',
    keywords: 'sip coordenação status telefonia',
    title: 'Status',
    icon: Wifi,
  },
  {
    key: 'sobre',
    label: 'Sobre',
    keywords: 'versão atualização atualizar',
    title: 'Versão e atualizações',
    icon: Info,
  },
];

/** Lower case without accents, so that "AUDIO" finds "Áudio". */
export function foldForSearch(text: string): string {
  return text
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '');
}

/** The sections the search text lets through, in page order. The shortcuts need a keyboard layout. */
export function listedSections(search: string, compact: boolean): SettingsSectionInfo[] {
  const query = foldForSearch(search.trim());
  return SETTINGS_SECTIONS.filter((section) => {
    if (compact && section.key === 'atalhos') return false;
    if (!query) return true;
    return foldForSearch(section.label).includes(query) || foldForSearch(section.keywords).includes(query);
  });
}

/** The chosen section while the search still lists it, else the first listed one, else "geral". */
export function shownSection(
  chosen: SettingsSectionKey,
  listed: readonly SettingsSectionInfo[],
): SettingsSectionInfo {
  const pick = listed.find((s) => s.key === chosen) ?? listed[0];
  return pick ?? SETTINGS_SECTIONS[0];
}

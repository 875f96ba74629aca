import { describe, expect, it } from 'vitest';
import { foldForSearch, listedSections, shownSection, SETTINGS_SECTIONS } from './settingsSections';

const keys = (search: string, compact = false) => listedSections(search, compact).map((s) => s.key);
const ALL = SETTINGS_SECTIONS.map((s) => s.key);

describe('settings search', () => {
  it.each([
    ['empty', '', false, ALL],
    ['blanks only', '   ', false, ALL],
    ['upper case without accent', 'AUDIO', false, ['audio']],
    ['with accent', 'áudio', false, ['audio']],
    ['padded', '  áudio ', false, ['audio']],
    ['a keyword', 'sair', false, ['conta']],
    ['an accented keyword typed plain', 'versao', false, ['sobre']],
    ['a keyword shared by two sections', 'chat', false, ['geral']],
    ['part of a word', 'tema', false, ['aparencia']],
    ['nothing matches', 'xyz', false, []],
    ['compact hides the shortcuts', '', true, ALL.filter((k) => k !== 'atalhos')],
    ['compact hides the shortcuts even when asked for', 'atalho', true, []],
    ['the shortcuts outside compact', 'atalho', false, ['atalhos']],
  ])('%s: %j', (_name, search, compact, expected) => {
    expect(keys(search, compact)).toEqual(expected);
  });

  it('folds case and the combining marks only', () => {
    expect(foldForSearch('Ação ÁUDIO Coordenação')).toBe('acao audio coordenacao');
    expect(foldForSearch('alto-falante 2')).toBe('alto-falante 2');
  });

  it('shows the chosen section while listed, else the first listed, else "geral"', () => {
    expect(shownSection('conta', listedSections('', false)).key).toBe('conta');
    // "tema" lists only "aparencia": the chosen "conta" gives way to it.
    expect(shownSection('conta', listedSections('tema', false)).key).toBe('aparencia');
    expect(shownSection('sobre', listedSections('xyz', false)).key).toBe('geral');
  });
});

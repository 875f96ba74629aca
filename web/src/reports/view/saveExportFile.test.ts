import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostCallError, setHostTransport, type HostTransport } from '../../core/host/index';
import { SAVE_REFUSED_TEXT, saveExportFile, type ExportFile } from './saveExportFile';

const utf8 = (text: string) => new TextEncoder().encode(text);

const FILES: ExportFile[] = [
  {
    fileName: 'resumo-das-filas_2026-03-05.csv',
    filterName: 'CSV',
    extension: 'csv',
    fileType: 'text/csv;charset=utf-8',
    bytes: utf8('\ufeff"Fila";"Atendidas"\r\n"Suporte";"1.204"'),
  },
  {
    fileName: 'resumo-das-filas_2026-03-05.html',
    filterName: 'HTML',
    extension: 'html',
    fileType: 'text/html;charset=utf-8',
    bytes: utf8('<!doctype html>\n<html lang="pt-BR">\n</html>\n'),
  },
  {
    fileName: 'resumo-das-filas_2026-03-05.pdf',
    filterName: 'PDF',
    extension: 'pdf',
    fileType: 'application/pdf',
    bytes: new Uint8Array([
      0x25, 0x50, 0x44, 0x46, 0x2d, 0x31, 0x2e, 0x34, 0x0a, 0x25, 0xe2, 0xe3, 0xcf, 0xd3,
    ]),
  },
];

type Answer = (args: Record<string, unknown>) => unknown;

function fakeHost(answers: Record<string, Answer>) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const transport: HostTransport = {
    kind: 'qt',
    windowLabel: 'main',
    call: async (name, args) => {
      calls.push({ name, args });
      const answer = answers[name];
      return answer ? answer(args) : null;
    },
    subscribe: () => () => undefined,
  };
  setHostTransport(transport);
  return calls;
}

const refused = (text: string) => (): unknown => {
  throw new HostCallError(text);
};

describe('saveExportFile', () => {
  let downloads: string[];
  beforeEach(() => {
    downloads = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      downloads.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => 'blob:fake');
    URL.revokeObjectURL = vi.fn();
  });
  afterEach(() => vi.restoreAllMocks());

  it.each(FILES)('$filterName: the chosen path gets the bytes, then "$filterName salvo"', async (file) => {
    const calls = fakeHost({ 'plugin:dialog|save': () => `/home/ana/${file.fileName}` });
    await expect(saveExportFile(file)).resolves.toBe(`${file.filterName} salvo`);
    expect(calls).toEqual([
      {
        name: 'plugin:dialog|save',
        args: {
          defaultPath: file.fileName,
          filters: [{ name: file.filterName, extensions: [file.extension] }],
        },
      },
      { name: 'plugin:fs|write_file', args: { path: `/home/ana/${file.fileName}`, data: file.bytes } },
    ]);
  });

  // What the host answers when the disk is full, the folder is read-only or the path is refused.
  it.each(
    FILES.flatMap((file) =>
      [
        'failed to write /mnt/cheio/x: No space left on device',
        'failed to write /mnt/ro/x: Read-only file system',
        'forbidden path: /etc/x',
      ].map((error) => ({ file, error, format: file.filterName })),
    ),
  )('$format: a refused write ($error) says so, never that it was saved', async ({ file, error }) => {
    fakeHost({ 'plugin:dialog|save': () => '/mnt/x', 'plugin:fs|write_file': refused(error) });
    await expect(saveExportFile(file)).resolves.toBe(SAVE_REFUSED_TEXT);
    expect(downloads).toEqual([]);
  });

  it('a cancelled dialog says nothing; a dialog that cannot open downloads the file instead', async () => {
    fakeHost({ 'plugin:dialog|save': () => null });
    await expect(saveExportFile(FILES[0])).resolves.toBe('');
    fakeHost({ 'plugin:dialog|save': refused('no dialog') });
    await expect(saveExportFile(FILES[2])).resolves.toBe('');
    expect(downloads).toEqual([FILES[2].fileName]);
  });
});

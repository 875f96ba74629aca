import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostCallError, setHostTransport, type HostTransport } from '../../core/host/index';
import {
  SAVE_FAILED_TEXT,
  SAVE_NO_PERMISSION_TEXT,
  SAVE_NO_SPACE_TEXT,
  SAVE_READ_ONLY_TEXT,
  SAVE_REFUSED_TEXT,
} from '../../core/host/fs';
import { saveExportFile, saveFileMadeOnDemand, type ExportFile } from './saveExportFile';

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

// What the browser's download was given, by file name.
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

describe('saveExportFile', () => {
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

  // What the host answers for each cause: the user reads that cause, never that the file was saved.
  it.each(
    FILES.flatMap((file) =>
      (
        [
          ['failed to write /home/a/cheio/x: no space left on the disk', SAVE_NO_SPACE_TEXT],
          ['failed to write /home/a/ro/x: read-only folder', SAVE_READ_ONLY_TEXT],
          [
            'failed to write /home/a/trancada/x: no permission to write in this folder',
            SAVE_NO_PERMISSION_TEXT,
          ],
          ['forbidden path: /etc/x', SAVE_REFUSED_TEXT],
          ['failed to write /home/a/x: Input/output error', SAVE_FAILED_TEXT],
        ] as const
      ).map(([error, text]) => ({ file, error, text, format: file.filterName })),
    ),
  )('$format: a refused write ($error) names its cause', async ({ file, error, text }) => {
    fakeHost({ 'plugin:dialog|save': () => '/mnt/x', 'plugin:fs|write_file': refused(error) });
    await expect(saveExportFile(file)).resolves.toBe(text);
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

describe('saveFileMadeOnDemand', () => {
  const { bytes, ...info } = FILES[2];
  it('asks for the place before the file is made, and makes nothing when the dialog is cancelled', async () => {
    const order: string[] = [];
    const make = async () => {
      order.push('make');
      return bytes;
    };
    fakeHost({
      'plugin:dialog|save': () => {
        order.push('dialog');
        return '/home/carlos/relatorio.pdf';
      },
      'plugin:fs|write_file': () => {
        order.push('write');
        return null;
      },
    });
    await expect(saveFileMadeOnDemand(info, make)).resolves.toBe('PDF salvo');
    expect(order).toEqual(['dialog', 'make', 'write']);

    order.length = 0;
    fakeHost({ 'plugin:dialog|save': () => (order.push('dialog'), null) });
    await expect(saveFileMadeOnDemand(info, make)).resolves.toBe('');
    expect(order).toEqual(['dialog']);
  });

  it('makes the file for the browser download where no dialog can be shown', async () => {
    fakeHost({ 'plugin:dialog|save': refused('dialog unavailable') });
    await expect(saveFileMadeOnDemand(info, async () => bytes)).resolves.toBe('');
    expect(downloads).toEqual([info.fileName]);
  });

  it('passes a failure to make the file on, writing nothing', async () => {
    const calls = fakeHost({ 'plugin:dialog|save': () => '/home/carlos/relatorio.pdf' });
    await expect(
      saveFileMadeOnDemand(info, async () => {
        throw new Error('sem memória');
      }),
    ).rejects.toThrow('sem memória');
    expect(calls.map((c) => c.name)).toEqual(['plugin:dialog|save']);
  });
});

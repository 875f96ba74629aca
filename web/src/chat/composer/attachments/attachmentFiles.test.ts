import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderHook, waitFor } from '@testing-library/react';
import { setHostTransport, HostCallError, type HostTransport } from '../../../core/host/index';
import { useSessionStore } from '../../../session/sessionStore';
import { documentDisplayName, seekTarget } from './AttachmentCard';
import {
  RECENT_ATTACHMENTS,
  attachmentObjectUrl,
  attachmentUrl,
  safeSaveName,
  saveAttachment,
} from './attachmentFiles';
import { useAttachmentUrl } from './useAttachmentUrl';

describe('safeSaveName', () => {
  it.each([
    ['relatório final.pdf', 'relatório final.pdf'],
    ['../../.bashrc', '.bashrc'],
    ['..\\..\\Windows\\System32\\evil.dll', 'evil.dll'],
    ['/etc/passwd', 'passwd'],
    ['C:\\Users\\ana\\Desktop\\nota.txt', 'nota.txt'],
    ['fatura<1>:"2"|?*.pdf', 'fatura12.pdf'],
    ['linha\u0000\u001f\u007fquebrada.txt', 'linhaquebrada.txt'],
    ['pasta/..', 'pasta'],
    ['../..', 'anexo'],
    ['', 'anexo'],
    ['???', 'anexo'],
    [null, 'anexo'],
  ])('%j -> %j', (raw, expected) => {
    expect(safeSaveName(raw)).toBe(expected);
  });
});

describe('attachment display', () => {
  it.each([
    ['wamid.HBgLNTUxMTk5.pdf', 'Documento PDF'],
    ['audio-20250102-030405.ogg', 'Documento OGG'],
    ['contrato.pdf', 'contrato.pdf'],
  ])('%s shows %s', (name, shown) => expect(documentDisplayName(name)).toBe(shown));

  it('seeks only within a known length', () => {
    expect(seekTarget(0.5, Infinity)).toBeNull();
    expect(seekTarget(0.5, 0)).toBeNull();
    expect(seekTarget(0.25, 40)).toBe(10);
    expect(seekTarget(1.7, 40)).toBe(40);
    expect(seekTarget(-1, 40)).toBe(0);
  });
});

interface FakeHost {
  calls: { name: string; args: Record<string, unknown> }[];
}

function fakeHost(answers: Record<string, (args: Record<string, unknown>) => unknown>): FakeHost {
  const host: FakeHost = { calls: [] };
  const transport: HostTransport = {
    kind: 'qt',
    windowLabel: 'main',
    call: async (name, args) => {
      host.calls.push({ name, args });
      const answer = answers[name];
      return answer ? answer(args) : null;
    },
    subscribe: () => () => undefined,
  };
  setHostTransport(transport);
  return host;
}

describe('saveAttachment', () => {
  const bytes = new Uint8Array([0, 1, 2, 250, 255]);
  let clicked: { download: string; href: string }[];
  let fetchMock: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    useSessionStore.setState({ apiBaseUrl: 'https://cc.example/', accessToken: 'tok' });
    fetchMock = vi.fn(async () => new Response(bytes, { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href });
    });
    URL.createObjectURL = vi.fn(() => 'blob:fake');
    URL.revokeObjectURL = vi.fn();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('fetches with the bearer and writes the chosen path byte for byte', async () => {
    const host = fakeHost({ 'plugin:dialog|save': () => '/home/ana/Downloads/x.pdf' });
    await saveAttachment(7, 99, '../../x.pdf');
    expect(fetchMock).toHaveBeenCalledWith(attachmentUrl(7, 99), {
      headers: { Authorization: 'Bearer tok' },
    });
    expect(attachmentUrl(7, 99)).toBe('https://cc.example/api/v1/portal/chat/conversations/7/attachments/99');
    expect(host.calls).toEqual([
      { name: 'plugin:dialog|save', args: { defaultPath: 'x.pdf' } },
      {
        name: 'plugin:fs|write_file',
        args: { path: '/home/ana/Downloads/x.pdf', data: bytes },
      },
    ]);
    expect(clicked).toEqual([]);
  });

  it('writes nothing and downloads nothing when the dialog is cancelled', async () => {
    const host = fakeHost({ 'plugin:dialog|save': () => null });
    await saveAttachment(7, 99, 'x.pdf');
    expect(host.calls.map((c) => c.name)).toEqual(['plugin:dialog|save']);
    expect(clicked).toEqual([]);
  });

  it.each([
    [
      'the dialog',
      {
        'plugin:dialog|save': (): unknown => {
          throw new HostCallError('no dialog');
        },
      },
    ],
    [
      'the write',
      {
        'plugin:dialog|save': (): unknown => '/tmp/x',
        'plugin:fs|write_file': (): unknown => {
          throw new HostCallError('forbidden path: /tmp/x');
        },
      },
    ],
  ])('falls back to a download under the cleaned name when %s fails', async (_what, answers) => {
    fakeHost(answers);
    await saveAttachment(7, 99, 'C:\\temp\\..\\nota|fiscal.pdf');
    expect(clicked).toEqual([{ download: 'notafiscal.pdf', href: 'blob:fake' }]);
  });

  it('shows nothing and asks nothing when the fetch fails', async () => {
    fetchMock.mockResolvedValueOnce(new Response('no', { status: 401 }));
    const host = fakeHost({});
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await saveAttachment(7, 99, 'x.pdf');
    expect(host.calls).toEqual([]);
    expect(clicked).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to download attachment:', expect.any(Error));
  });
});

describe('useAttachmentUrl', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('revokes a URL that arrives after the view went away, and its own URL when it goes', async () => {
    const revoked: string[] = [];
    let n = 0;
    URL.createObjectURL = vi.fn(() => `blob:${++n}`);
    URL.revokeObjectURL = vi.fn((u: string) => void revoked.push(u));
    let release: (r: Response) => void = () => undefined;
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>((resolve) => (release = resolve))),
    );
    const late = renderHook(() => useAttachmentUrl(1, 2));
    late.unmount();
    release(new Response('x'));
    await waitFor(() => expect(revoked).toEqual(['blob:1']));

    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('y')),
    );
    const shown = renderHook(() => useAttachmentUrl(1, 3));
    await waitFor(() => expect(shown.result.current).toBe('blob:2'));
    shown.unmount();
    expect(revoked).toEqual(['blob:1', 'blob:2']);
  });
});

describe('attachmentObjectUrl', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('fetches an attachment drawn again only once it fell out of the recent ones', async () => {
    URL.createObjectURL = vi.fn(() => 'blob:x');
    const fetchMock = vi.fn<(url: string) => Promise<Response>>(async () => new Response('bytes'));
    vi.stubGlobal('fetch', fetchMock);
    const fetched = () => fetchMock.mock.calls.map((c) => String(c[0]).split('/').pop());
    // Conversation 900 is used by no other test: its attachments are not among the recent ones yet.
    await attachmentObjectUrl(900, 1);
    await attachmentObjectUrl(900, 1);
    expect(fetched()).toEqual(['1']);
    for (let id = 2; id <= RECENT_ATTACHMENTS; id += 1) await attachmentObjectUrl(900, id);
    // Seen again, 1 is the newest: 2 is the oldest when the next one comes in.
    await attachmentObjectUrl(900, 1);
    await attachmentObjectUrl(900, 1000);
    fetchMock.mockClear();
    await attachmentObjectUrl(900, 1);
    await attachmentObjectUrl(900, 2);
    expect(fetched()).toEqual(['2']);
  });
});

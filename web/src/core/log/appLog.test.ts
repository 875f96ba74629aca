import { describe, expect, it, vi } from 'vitest';
import { installHostStub } from '../../test/hostStub';
import { appLog, formatLogLine, getLastError, installGlobalErrorHooks } from './appLog';
import { isSensitiveKey, redactText, sanitizeLogValue } from './redaction';

const part = (n: number, c = 'a') => c.repeat(n);

describe('redactText', () => {
  it.each([
    [
      'a whole link of our scheme, before its parameters are looked at',
      'go quilmo://sso?state=abc&assertion=xyz now',
      'go quilmo://*** now',
    ],
    ['the scheme in capitals', 'QUILMO://call?number=123', 'quilmo://***'],
    [
      'only the sign-on value, the next parameter kept',
      'https://x.com/cb?code=s3cr3t&lang=pt',
      'https://x.com/cb?code=***&lang=pt',
    ],
    [
      'each sign-on name',
      '?state=1&challenge=2&assertion=3&code_verifier=4',
      '?state=***&challenge=***&assertion=***&code_verifier=***',
    ],
    ['an empty value left alone', 'https://x.com/?state=&lang=pt', 'https://x.com/?state=&lang=pt'],
    ['a name that merely ends like one', 'https://x.com/?zipcode=12345', 'https://x.com/?zipcode=12345'],
    [
      'a token of three 20-character parts',
      `Bearer ${part(20)}.${part(20, 'b')}.${part(20, 'c')}`,
      'Bearer ***TOKEN***',
    ],
    ['a part of 15 characters', `${part(20)}.${part(15)}.${part(20)}`, `${part(20)}.${part(15)}.${part(20)}`],
    [
      'a fourth part kept after the mark',
      `${part(20)}.${part(20)}.${part(20)}.${part(20, 'd')}`,
      `***TOKEN***.${part(20, 'd')}`,
    ],
    ['a sign-on session id', `id sso-${'A1'.repeat(16)} end`, 'id sso-*** end'],
    ['too short a session id', `sso-${'a'.repeat(31)}`, `sso-${'a'.repeat(31)}`],
  ])('%s', (_what, input, expected) => {
    expect(redactText(input)).toBe(expected);
  });
});

describe('isSensitiveKey', () => {
  it.each([
    ['password', true],
    ['Password', true],
    ['sipExtension', true],
    ['Authorization', true],
    ['refresh_token', true],
    ['otp', true],
    ['x-api-key', true],
    ['privateKey', true],
    ['set-cookie', true],
    ['passwd_hint', true],
    ['message', false],
    ['status', false],
    ['user', false],
  ])('%s → %s', (key, expected) => {
    expect(isSensitiveKey(key)).toBe(expected);
  });
});

describe('sanitizeLogValue', () => {
  it('cuts a long text after redaction and keeps one of exactly the limit', () => {
    expect(sanitizeLogValue('x'.repeat(10005))).toBe(`${'x'.repeat(10000)}...[truncated 5 chars]`);
    expect(sanitizeLogValue('x'.repeat(10000))).toBe('x'.repeat(10000));
    // A long link shrinks to its mark first, so nothing is cut.
    expect(sanitizeLogValue(`quilmo://${'y'.repeat(20000)}`)).toBe('quilmo://***');
  });

  it('masks secret keys whatever their value, but never list elements', () => {
    expect(
      sanitizeLogValue({
        token: { nested: 1 },
        sip: null,
        list: ['password', { password: 'p' }],
        n: 3,
        ok: true,
      }),
    ).toEqual({
      token: '***REDACTED***',
      sip: '***REDACTED***',
      list: ['password', { password: '***REDACTED***' }],
      n: 3,
      ok: true,
    });
  });

  it('bounds depth: the ninth level reads "[max depth]", also for a record that refers to itself', () => {
    let deep: Record<string, unknown> = { leaf: 'end' };
    for (let i = 0; i < 10; i++) deep = { next: deep };
    let level = sanitizeLogValue(deep) as Record<string, unknown>;
    for (let i = 1; i <= 8; i++) level = level.next as Record<string, unknown>;
    expect(level.next).toBe('[max depth]');

    const loop: Record<string, unknown> = { name: 'a' };
    loop.self = loop;
    expect(formatLogLine('loop', loop)).toContain('"self":"[max depth]"');
  });

  it('writes error objects, dates and maps as empty records', () => {
    expect(formatLogLine('x', { err: new Error('boom'), at: new Date(0), m: new Map([[1, 2]]) })).toBe(
      'x {"err":{},"at":{},"m":{}}',
    );
  });
});

describe('formatLogLine', () => {
  it('writes the event alone without a context', () => {
    expect(formatLogLine('app_boot')).toBe('app_boot');
    expect(formatLogLine('x', {})).toBe('x');
    expect(formatLogLine('x', null)).toBe('x');
  });

  it('writes compact JSON in the record order, leaving undefined members out', () => {
    expect(formatLogLine('http_error', { status: 500, url: '/v1/x', body: null, stack: undefined })).toBe(
      'http_error {"status":500,"url":"/v1/x","body":null}',
    );
  });

  it('never lets a password, token, link or sign-on parameter reach the line', () => {
    const jwt = `${part(24, 'h')}.${part(40, 'p')}.${part(30, 's')}`;
    const line = formatLogLine('sign_in', {
      password: 'hunter2-pw',
      body: { data: { token: jwt, refresh_token: 'rt-secret-1' }, note: `got ${jwt}` },
      link: 'quilmo://sso?state=st-123&assertion=as-456',
      url: 'https://srv.example.com/cb?code=cd-789&lang=pt',
    });
    for (const secret of ['hunter2-pw', jwt, 'rt-secret-1', 'st-123', 'as-456', 'cd-789']) {
      expect(line).not.toContain(secret);
    }
    expect(line).toContain('lang=pt');
  });

  it('keeps a line when the context cannot be written as JSON', () => {
    expect(formatLogLine('big', { n: BigInt(1) })).toBe('big [unserializable context]');
  });

  it('neither redacts nor cuts the event name', () => {
    const name = `quilmo://${'e'.repeat(10)}`;
    expect(formatLogLine(name)).toBe(name);
  });
});

describe('appLog', () => {
  it('hands each line to the host at its level', () => {
    const host = installHostStub();
    appLog.trace('t');
    appLog.debug('d');
    appLog.info('i', { a: 1 });
    appLog.warn('w');
    appLog.error('e');
    expect(host.lines).toEqual([
      { level: 1, message: 't' },
      { level: 2, message: 'd' },
      { level: 3, message: 'i {"a":1}' },
      { level: 4, message: 'w' },
      { level: 5, message: 'e' },
    ]);
  });

  it('never fails or waits when the host refuses the line', () => {
    const host = installHostStub();
    host.transport.handle('plugin:log|log', () => {
      throw new Error('refused');
    });
    expect(() => appLog.info('x')).not.toThrow();
  });

  it('remembers the last error line with its time; warnings do not replace it', () => {
    installHostStub();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2025-03-04T12:30:45.123Z'));
    appLog.error('ws_failed', { code: 1 });
    vi.useRealTimers();
    appLog.warn('later');
    expect(getLastError()).toEqual({ ts: '2025-03-04T12:30:45.123Z', line: 'ws_failed {"code":1}' });
  });

  it('turns uncaught errors and rejections into error lines, installing the hooks once', () => {
    const host = installHostStub();
    installGlobalErrorHooks();
    installGlobalErrorHooks();
    const err = new Error('kaput');
    window.dispatchEvent(
      new ErrorEvent('error', { message: 'kaput', filename: 'app.js', lineno: 3, colno: 7, error: err }),
    );
    const rejection = new Event('unhandledrejection') as PromiseRejectionEvent;
    Object.defineProperty(rejection, 'reason', { value: 'plain reason' });
    window.dispatchEvent(rejection);

    const errors = host.find('window_error');
    expect(errors).toHaveLength(1);
    const ctx = JSON.parse(errors[0].message.slice('window_error '.length));
    expect(ctx).toMatchObject({ message: 'kaput', source: 'app.js', line: 3, col: 7 });
    expect(ctx.stack).toContain('kaput');
    expect(host.find('unhandled_rejection').map((l) => l.message)).toEqual([
      'unhandled_rejection {"message":"plain reason"}',
    ]);
  });

  it("takes the browser's ResizeObserver loop notice for no error: one debug line, never the last error", () => {
    const host = installHostStub();
    installGlobalErrorHooks();
    appLog.error('earlier_failure');
    const before = getLastError();
    for (const message of [
      'ResizeObserver loop limit exceeded',
      'ResizeObserver loop completed with undelivered notifications.',
      'ResizeObserver loop limit exceeded',
    ])
      window.dispatchEvent(new ErrorEvent('error', { message }));
    // A real error that merely names the observer is still one.
    window.dispatchEvent(
      new ErrorEvent('error', { message: 'ResizeObserver loop limit exceeded', error: new TypeError('x') }),
    );

    expect(host.find('resize_observer_loop').map((l) => l.level)).toEqual([2]);
    expect(host.find('window_error')).toHaveLength(1);
    expect(getLastError()).not.toEqual(before);
  });
});

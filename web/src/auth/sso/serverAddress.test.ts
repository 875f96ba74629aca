import { describe, expect, it } from 'vitest';
import { normalizeServerUrl, normalizeSsoServer, serverAddressRefused } from './serverAddress';

describe('normalizeSsoServer', () => {
  it.each([
    ['PBX.Example.COM/', 'https://pbx.example.com'],
    ['  pbx.example.com  ', 'https://pbx.example.com'],
    ['https://pbx.example.com', 'https://pbx.example.com'],
    ['HTTPS://pbx.example.com/', 'https://pbx.example.com'],
    ['https://pbx.example.com:443', 'https://pbx.example.com'],
    ['pbx.example.com:443', 'https://pbx.example.com'],
    ['pbx-1.sub.example.com.br', 'https://pbx-1.sub.example.com.br'],
    ['pbx.exämple.com', 'https://pbx.xn--exmple-cua.com'],
    ['http://pbx.example.com', null],
    ['https://pbx.example.com:8443', null],
    ['https://pbx.example.com/api', null],
    ['https://pbx.example.com//', null],
    ['https://pbx.example.com?x=1', null],
    ['https://pbx.example.com/?', null],
    ['https://pbx.example.com#top', null],
    ['https://user@pbx.example.com', null],
    ['https://user:pw@pbx.example.com', null],
    ['10.0.0.1', null],
    ['https://192.168.0.10', null],
    ['localhost', null],
    ['[::1]', null],
    ['https://[2001:db8::1]', null],
    ['a.b', null],
    ['pbx..example.com', null],
    ['pbx_1.example.com', null],
    ['wss://pbx.example.com', null],
    ['', null],
    ['   ', null],
    [`${'a'.repeat(290)}.example.com`, null],
  ])('%j → %j', (text, expected) => {
    expect(normalizeSsoServer(text)).toBe(expected);
  });
});

describe('normalizeServerUrl', () => {
  it.each([
    ['pbx.example.com//', 'https://pbx.example.com'],
    ['  pbx.example.com ', 'https://pbx.example.com'],
    ['http://10.0.0.5:8080/base/', 'http://10.0.0.5:8080/base'],
    ['https://pbx.example.com', 'https://pbx.example.com'],
    ['HTTP://pbx.example.com/', 'HTTP://pbx.example.com'],
    // Host names that merely begin with the letters of a scheme.
    ['httpbin.example.com', 'https://httpbin.example.com'],
    ['http-pbx.empresa.com.br/', 'https://http-pbx.empresa.com.br'],
    ['https-gw.example.com', 'https://https-gw.example.com'],
    ['http:pbx.example.com', 'https://http:pbx.example.com'],
  ])('%j → %j', (text, expected) => {
    expect(normalizeServerUrl(text)).toBe(expected);
  });
});

describe('serverAddressRefused', () => {
  it.each([
    ['pbx.example.com', false],
    ['pbx.example.com:4630', false],
    ['localhost:4630', false],
    ['127.0.0.1:4630', false],
    ['http://10.0.0.5:8080/base/', false],
    ['HTTPS://pbx.example.com', false],
    ['[::1]:4630', false],
    ['', false], // no address: the request fails before it is sent, as before
    ['https://127.0.0.1:4630@evil.example', true],
    ['127.0.0.1:4630@evil.example', true],
    ['https://user:pw@pbx.example.com', true],
    ['https://:pw@pbx.example.com', true],
    ['file:///etc/passwd', true],
    ['FILE:///etc/passwd', true],
    ['file:/etc/passwd', true],
    ['ws://pbx.example.com', true],
    ['javascript:alert(1)', true],
    ['data:text/html,x', true],
  ])('%j → %j', (text, refused) => {
    expect(serverAddressRefused(text)).toBe(refused);
  });
});

import assert from 'node:assert/strict';
import test from 'node:test';

import { hostBelongsToDomain, isLocalHost, loginUrlOf, mayCarryLogins, mayFill } from '../lib/site.js';

test('a login fills only pages of its own site, and plain http only on local hosts', () => {
  const cases = [
    ['https://example.com/login', 'example.com', true],
    ['https://login.example.com:8443/a?b#c', 'example.com', true],
    ['https://EXAMPLE.com/', 'example.com', true],
    ['https://example.com.evil.test/', 'example.com', false],
    ['https://notexample.com/', 'example.com', false],
    ['https://example.org/', 'example.com', false],
    ['http://example.com/login', 'example.com', false], // public site over plain http
    ['http://127.0.0.1:8080/login', '127.0.0.1', true],
    ['http://127.0.0.1:8080/login', '0.1', false],
    ['http://localhost:3000/', 'localhost', true],
    ['http://[::1]:8080/', '::1', true],
    ['http://192.168.1.20/', '192.168.1.20', true],
    ['http://10.0.0.1/', '10.0.0.1', true],
    ['http://8.8.8.8/', '8.8.8.8', false],
    ['http://nas/', 'nas', true],
    ['http://wiki.corp/', 'wiki.corp', true],
    ['http://wiki.corp/', 'corp', false], // over http only a host that is its own site
    ['http://router.home.arpa/', 'router.home.arpa', true],
    ['https://192.168.1.20/', '192.168.1.20', true],
    ['https://1.192.168.1.20/', '192.168.1.20', false],
    ['ftp://example.com/', 'example.com', false],
    ['file:///etc/passwd', '', false],
    ['not a url', 'example.com', false],
  ];
  for (const [url, domain, expected] of cases) assert.equal(mayFill(url, domain), expected, `${url} for ${domain}`);
});

test('which pages may give or receive a login at all, and which hosts are local', () => {
  for (const [url, expected] of [['https://a.b/', true], ['http://a.b/', false], ['http://127.0.0.2/', true],
    ['http://172.16.0.1/', true], ['http://172.32.0.1/', false], ['http://[fd00::1]/', true],
    ['http://[2001:db8::1]/', false], ['chrome://settings', false], ['http://printer.local/', true]]) {
    assert.equal(mayCarryLogins(url), expected, url);
  }
  for (const [host, expected] of [['localhost', true], ['app.localhost', true], ['example.com', false], ['', false]]) {
    assert.equal(isLocalHost(host), expected, host);
  }
  assert.equal(hostBelongsToDomain('a.b.example.com', 'example.com'), true);
  assert.equal(hostBelongsToDomain('example.com', ''), false);
});

test('a reported login page keeps scheme, host, port and path only', () => {
  assert.equal(loginUrlOf('https://u:p@example.com:8443/sign/in?token=abc#frag'), 'https://example.com:8443/sign/in');
  assert.equal(loginUrlOf('http://127.0.0.1:8000'), 'http://127.0.0.1:8000/');
  assert.equal(loginUrlOf('nonsense'), '');
});

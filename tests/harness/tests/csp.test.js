'use strict';
// The policy reader the page tests take their expectations from.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { allows, parse } = require('../lib/csp');

const self = 'mlg-app://localhost';

test('connect-src decisions follow the policy, with default-src as the fallback', () => {
  const cases = [
    ["default-src 'self'; script-src 'self'", 'https://api.example.com/x', false],
    ["default-src 'self'", 'mlg-app://localhost/data.json', true],
    ["default-src 'self'; connect-src 'self' https://api.example.com", 'https://api.example.com/x?y=1', true],
    ["default-src 'self'; connect-src https://api.example.com", 'https://other.example.com/x', false],
    ["connect-src https://api.example.com", 'http://api.example.com/x', false],
    ["connect-src https://api.example.com", 'https://api.example.com:8443/x', false],
    ["connect-src https://api.example.com:*", 'https://api.example.com:8443/x', true],
    ["connect-src https://*.example.com", 'https://a.b.example.com/x', true],
    ["connect-src https://*.example.com", 'https://example.com/x', false],
    ["connect-src https:", 'https://anything.test/', true],
    ["connect-src *", 'https://anything.test/', true],
    ["connect-src *", 'mlg-app://localhost/x', false],
    ["connect-src 'none'", 'mlg-app://localhost/x', false],
    ["connect-src api.example.com", 'https://api.example.com/x', true],
    ["connect-src https://api.example.com/rest/", 'https://api.example.com/rest/v1/x', true],
    ["connect-src https://api.example.com/rest/", 'https://api.example.com/storage/x', false],
    ["script-src 'self'", 'https://api.example.com/x', true],
    ["connect-src 'self'; connect-src *", 'https://api.example.com/x', false],
  ];
  for (const [policy, url, expected] of cases) assert.equal(allows(policy, 'connect-src', url, self), expected, `${policy} / ${url}`);
});

test('directives are read case-insensitively, blanks and empty parts ignored', () => {
  assert.deepEqual(parse("  Default-Src  'self' ;; CONNECT-SRC https://a.test  "), {
    'default-src': ["'self'"], 'connect-src': ['https://a.test'],
  });
});

'use strict';
// Reads a Content-Security-Policy header far enough to tell whether a directive lets a page reach a URL,
// so a test's expectation follows the policy the program actually serves.

// The directives of `policy`: { name: [source, ...] }, names lower-cased; a repeated directive keeps its
// first occurrence, as browsers do.
function parse(policy) {
  const directives = {};
  for (const part of String(policy || '').split(';')) {
    const tokens = part.trim().split(/\s+/).filter(Boolean);
    if (tokens.length === 0) continue;
    const name = tokens[0].toLowerCase();
    if (!(name in directives)) directives[name] = tokens.slice(1);
  }
  return directives;
}

// The sources that govern `directive` (its own, else default-src), or null when nothing restricts it.
function sourcesFor(directives, directive) {
  if (directive in directives) return directives[directive];
  if ('default-src' in directives) return directives['default-src'];
  return null;
}

function hostMatches(pattern, host) {
  if (pattern === '*') return true;
  if (pattern.startsWith('*.')) return host.endsWith(pattern.slice(1)) && host.length > pattern.length - 1;
  return pattern === host;
}

// Whether one source expression matches `url` for a page of origin `selfOrigin`.
function sourceMatches(source, url, selfOrigin) {
  const s = source.toLowerCase();
  if (s === "'none'") return false;
  // Built from its parts: URL answers "null" as the origin of schemes it does not know (mlg-app:).
  if (s === "'self'") return `${url.protocol}//${url.host}` === selfOrigin;
  if (s === '*') return ['http:', 'https:', 'ws:', 'wss:'].includes(url.protocol);
  if (/^[a-z][a-z0-9+.-]*:$/.test(s)) return url.protocol === s;
  if (s.startsWith("'")) return false;  // nonces, hashes and keywords say nothing about URLs
  const match = /^(?:([a-z][a-z0-9+.-]*):\/\/)?([^/:]+)(?::(\d+|\*))?(\/.*)?$/.exec(s);
  if (!match) return false;
  const [, scheme, host, port, path] = match;
  if (scheme && `${scheme}:` !== url.protocol) return false;
  if (!scheme && !['http:', 'https:'].includes(url.protocol)) return false;
  if (!hostMatches(host, url.hostname)) return false;
  const defaultPort = url.protocol === 'https:' ? '443' : url.protocol === 'http:' ? '80' : '';
  const urlPort = url.port || defaultPort;
  if (port && port !== '*' && port !== urlPort) return false;
  if (!port && urlPort !== defaultPort) return false;
  if (path) return path.endsWith('/') ? url.pathname.startsWith(path) : url.pathname === path;
  return true;
}

// Whether `policy` lets a page of origin `selfOrigin` reach `url` under `directive` (e.g. connect-src).
function allows(policy, directive, url, selfOrigin) {
  const sources = sourcesFor(parse(policy), directive);
  if (sources === null) return true;
  const target = new URL(url);
  return sources.some((source) => sourceMatches(source, target, selfOrigin));
}

module.exports = { parse, allows };

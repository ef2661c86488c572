'use strict';
// Trouble a page runs into while a test drives it: policy violations, uncaught errors (resource load
// failures included), unhandled rejections and console.error calls. WebKitWebDriver keeps no console
// log, so a collector is put into the page through the driver; it sees what happens from then on.
// What happened before it was put in (the page's start) is judged by the state it left:
// `startupTrouble`.

// Installs the collector in the window the session drives now (once per document).
function watchPage(session) {
  return session.execute(`if (window.__roadTrouble) return false;
    const seen = [];
    window.__roadTrouble = seen;
    document.addEventListener('securitypolicyviolation', (e) => seen.push({
      kind: 'policy', directive: e.effectiveDirective, blocked: e.blockedURI, source: e.sourceFile, line: e.lineNumber }));
    addEventListener('error', (e) => seen.push({ kind: 'error',
      message: e.message || String(e.target && (e.target.src || e.target.href) || e.type),
      source: e.filename || '', line: e.lineno || 0 }), true);
    addEventListener('unhandledrejection', (e) => seen.push({ kind: 'rejection',
      message: e.reason instanceof Error ? e.reason.name + ': ' + e.reason.message : String(e.reason) }));
    const original = console.error;
    console.error = function (...parts) {
      seen.push({ kind: 'console.error', message: parts.map((p) => String(p && p.stack || p)).join(' ') });
      return original.apply(this, parts);
    };
    return true;`);
}

// What the collector of the session's current window has seen ([] when nothing went wrong).
async function pageTrouble(session) {
  const seen = await session.execute('return window.__roadTrouble || null');
  if (seen === null) throw new Error('no collector in this window: call watchPage first');
  return seen;
}

// What the page's start left wrong, read from the document: the error screen shown, a style sheet
// without rules (refused or failed), a script or style loaded with a failing status. `mounted` is a
// selector the page shows once its script ran.
function startupTrouble(session, mounted) {
  return session.execute(`const trouble = [];
    if (!document.querySelector(arguments[0])) trouble.push('nothing matches ' + arguments[0]);
    const shown = document.querySelector('.page-error');
    if (shown) trouble.push('error screen: ' + shown.textContent);
    for (const link of document.querySelectorAll('link[rel="stylesheet"]')) {
      if (!link.sheet) trouble.push('style sheet not applied: ' + link.href);
    }
    for (const entry of performance.getEntriesByType('resource')) {
      if (entry.responseStatus >= 400) trouble.push(entry.name + ' answered ' + entry.responseStatus);
    }
    for (const script of document.scripts) {
      if (!script.src) trouble.push('inline script in the document');
    }
    return trouble;`, mounted);
}

module.exports = { watchPage, pageTrouble, startupTrouble };

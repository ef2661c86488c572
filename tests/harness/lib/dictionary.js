'use strict';
// The interface's own words, read from the web dictionaries (web/src/i18n/locales/<locale>.ts), so a
// test compares what a window shows with what the translation says rather than with a copy of it.

const fs = require('node:fs');
const path = require('node:path');

const locales = path.resolve(__dirname, '../../../web/src/i18n/locales');

// The text of `key` ("section.name") in `locale` ("de", "pt-BR", ...); throws when the dictionary has
// no such entry. Dictionaries are two levels of `name: "text",` lines inside `section: { ... },` (a long
// text on the line after its name).
function phrase(locale, key) {
  const [section, name] = key.split('.');
  const source = fs.readFileSync(path.join(locales, `${locale}.ts`), 'utf8');
  const block = new RegExp(`^  ${section}: \\{\\n([\\s\\S]*?)^  \\},`, 'm').exec(source);
  if (!block) throw new Error(`${locale}.ts has no section ${section}`);
  const line = new RegExp(`^    "?${name}"?:\\s+("(?:[^"\\\\]|\\\\.)*"),?$`, 'm').exec(block[1]);
  if (!line) throw new Error(`${locale}.ts has no ${key}`);
  return JSON.parse(line[1]);
}

// `phrase` with its {placeholders} filled from `values`.
function filled(locale, key, values) {
  return phrase(locale, key).replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}

module.exports = { phrase, filled };

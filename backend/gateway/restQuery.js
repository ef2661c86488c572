'use strict';
// Reads the part of the REST protocol the app's client sends: `select` lists, `eq.` and `in.()`
// filters, `order`, `limit` and `offset` (or a `Range` header), `on_conflict` and `columns`, and the
// `Prefer` header. Every name is checked against the catalogue; values are only ever bound parameters.

const { HttpError } = require('./http');

const RESERVED = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns']);

function parseError(message, details = null) {
  return new HttpError(400, { code: 'PGRST100', message, details, hint: null });
}

function unknownColumn(table, column) {
  return new HttpError(400, { code: '42703', message: `column ${table}.${column} does not exist`, details: null, hint: null });
}

// Double quotes around a name, doubling any inside, after the name was found in the catalogue.
function ident(name) {
  return `"${String(name).replace(/"/g, '""')}"`;
}

function unquote(name) {
  const t = name.trim();
  if (t.length >= 2 && t.startsWith('"') && t.endsWith('"')) return t.slice(1, -1).replace(/""/g, '"');
  return t;
}

// Splits on commas outside double quotes.
function splitList(text) {
  const parts = [];
  let current = '';
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === '"') quoted = !quoted;
    if (c === ',' && !quoted) {
      parts.push(current);
      current = '';
    } else {
      current += c;
    }
  }
  if (quoted) throw parseError(`unterminated quote in "${text.slice(0, 100)}"`);
  parts.push(current);
  return parts;
}

function checkColumn(columns, table, name) {
  if (!columns.has(name)) throw unknownColumn(table, name);
  return name;
}

// The columns of `select` ("*" or a list of plain column names).
function parseSelect(text, table, columns) {
  if (text === undefined || text === '' || text === '*') return null;
  return splitList(text).map((part) => {
    const name = unquote(part);
    if (name === '*') return '*';
    if (/[():!.\[\]]/.test(name) && !columns.has(name)) {
      throw parseError(`"${part.slice(0, 100)}" is not a column this server selects`, 'Only plain column names are supported');
    }
    return checkColumn(columns, table, name);
  });
}

// The values of `in.(…)`: comma-separated, double-quoted where they hold commas or parentheses.
function parseInList(text) {
  if (!text.startsWith('(') || !text.endsWith(')')) throw parseError(`failed to parse filter (in.${text.slice(0, 100)})`);
  const inner = text.slice(1, -1);
  if (inner === '') return [];
  const values = [];
  let i = 0;
  while (i <= inner.length) {
    if (inner[i] === '"') {
      let value = '';
      i += 1;
      while (i < inner.length && inner[i] !== '"') {
        if (inner[i] === '\\' && i + 1 < inner.length) i += 1;
        value += inner[i];
        i += 1;
      }
      if (inner[i] !== '"') throw parseError(`failed to parse filter (in.${text.slice(0, 100)})`);
      i += 1;
      values.push(value);
      if (i < inner.length && inner[i] !== ',') throw parseError(`failed to parse filter (in.${text.slice(0, 100)})`);
      i += 1;
    } else {
      const end = inner.indexOf(',', i);
      const stop = end === -1 ? inner.length : end;
      values.push(inner.slice(i, stop));
      i = stop + 1;
    }
  }
  return values;
}

function parseFilter(table, columns, key, value) {
  const column = checkColumn(columns, table, unquote(key));
  const dot = value.indexOf('.');
  const op = dot === -1 ? value : value.slice(0, dot);
  const operand = dot === -1 ? '' : value.slice(dot + 1);
  if (op === 'eq' && dot !== -1) return { column, op: 'eq', value: operand };
  if (op === 'in' && dot !== -1) return { column, op: 'in', values: parseInList(operand) };
  throw parseError(`failed to parse filter (${value.slice(0, 100)})`, `unexpected "${op.slice(0, 40)}" expecting "eq" or "in"`);
}

function parseOrder(text, table, columns) {
  if (text === undefined || text === '') return [];
  return splitList(text).map((term) => {
    const pieces = term.split('.');
    const name = checkColumn(columns, table, unquote(pieces[0]));
    let direction = 'asc';
    let nulls = null;
    for (const p of pieces.slice(1)) {
      if (p === 'asc' || p === 'desc') direction = p;
      else if (p === 'nullsfirst' || p === 'nullslast') nulls = p === 'nullsfirst' ? 'first' : 'last';
      else throw parseError(`failed to parse order (${text.slice(0, 100)})`);
    }
    return { column: name, direction, nulls };
  });
}

function nonNegative(text, what) {
  if (text === undefined) return undefined;
  if (!/^\d{1,9}$/.test(text)) throw parseError(`failed to parse ${what} (${String(text).slice(0, 40)})`);
  return Number(text);
}

// The `Prefer` header's settings (several headers or comma-separated).
function parsePrefer(header) {
  const out = {};
  const values = Array.isArray(header) ? header : header === undefined ? [] : [header];
  for (const part of values.join(',').split(',')) {
    const [k, v] = part.trim().split('=');
    if (k && v) out[k.trim()] = v.trim();
  }
  return out;
}

// Reads a request on one table: its filters, selection, order and range.
function parseTableQuery(url, headers, table, columns) {
  const params = url.searchParams;
  const seen = new Set();
  for (const key of params.keys()) {
    if (RESERVED.has(key) && seen.has(key)) throw parseError(`"${key}" given more than once`);
    seen.add(key);
  }
  const filters = [];
  for (const [key, value] of params) {
    if (RESERVED.has(key)) continue;
    filters.push(parseFilter(table, columns, key, value));
  }
  const query = {
    select: parseSelect(params.get('select') ?? undefined, table, columns),
    filters,
    order: parseOrder(params.get('order') ?? undefined, table, columns),
    limit: nonNegative(params.get('limit') ?? undefined, 'limit'),
    offset: nonNegative(params.get('offset') ?? undefined, 'offset'),
    onConflict: params.has('on_conflict')
      ? splitList(params.get('on_conflict')).map((c) => checkColumn(columns, table, unquote(c)))
      : null,
    columns: params.has('columns') ? splitList(params.get('columns')).map((c) => checkColumn(columns, table, unquote(c))) : null,
    prefer: parsePrefer(headers.prefer),
  };
  const range = headers.range;
  if (typeof range === 'string' && query.limit === undefined && query.offset === undefined) {
    const m = /^(?:items=)?(\d{1,9})-(\d{0,9})$/.exec(range.trim());
    if (m) {
      query.offset = Number(m[1]);
      if (m[2] !== '') query.limit = Math.max(0, Number(m[2]) - Number(m[1]) + 1);
    }
  }
  return query;
}

// The WHERE clause of the filters on table alias `_t`, its parameters numbered from `first`.
function whereClause(filters, first) {
  const params = [];
  const terms = filters.map((f) => {
    if (f.op === 'eq') {
      params.push(f.value);
      return `_t.${ident(f.column)} = $${first + params.length - 1}`;
    }
    if (f.values.length === 0) return 'false';
    params.push(f.values);
    return `_t.${ident(f.column)} = any($${first + params.length - 1})`;
  });
  return { sql: terms.length ? ` where ${terms.join(' and ')}` : '', params };
}

function orderClause(order) {
  if (order.length === 0) return '';
  return ` order by ${order
    .map((o) => `_t.${ident(o.column)} ${o.direction}${o.nulls ? ` nulls ${o.nulls}` : ''}`)
    .join(', ')}`;
}

function selectList(select) {
  if (select === null || select.includes('*')) return '_t.*';
  return select.map((c) => `_t.${ident(c)}`).join(', ');
}

module.exports = {
  ident,
  unquote,
  splitList,
  parseTableQuery,
  parseInList,
  parsePrefer,
  whereClause,
  orderClause,
  selectList,
  checkColumn,
  parseError,
};

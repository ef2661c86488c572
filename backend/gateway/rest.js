'use strict';
// The REST endpoints: `/rest/v1/{table}` (GET, POST, PATCH, DELETE) and `/rest/v1/rpc/{function}`
// (POST). One transaction per request as the request's role; the row rules and grants in the database
// decide what it may see and change.

const { HttpError, readBody, parseJson, send } = require('./http');
const { statusOf, errorBody } = require('./pgErrors');
const { resolveRole, asRole } = require('./requestRole');
const q = require('./restQuery');

const BODY_LIMIT = 1024 * 1024;

function notFoundTable(name) {
  return new HttpError(404, {
    code: 'PGRST205',
    message: `Could not find the table 'public.${name}' in the schema cache`,
    details: null,
    hint: null,
  });
}

function wantsSingleObject(req) {
  return String(req.headers.accept ?? '').split(',').some((a) => a.trim().startsWith('application/vnd.pgrst.object+json'));
}

// Rows as JSON text, with the range header of a read.
function rowsAnswer(res, req, status, rowsText, count, offset, total) {
  if (wantsSingleObject(req)) {
    if (count !== 1) {
      throw new HttpError(406, {
        code: 'PGRST116',
        message: 'JSON object requested, multiple (or no) rows returned',
        details: `The result contains ${count} rows`,
        hint: null,
      });
    }
    const inner = rowsText.trim();
    send(res, status, inner.slice(1, -1), { 'content-range': `0-0/${total ?? '*'}` });
    return;
  }
  const range = count === 0 ? `*/${total ?? '*'}` : `${offset}-${offset + count - 1}/${total ?? '*'}`;
  send(res, status, rowsText, { 'content-range': range });
}

// Runs a writing statement (ending in RETURNING) and answers the rows it wrote as JSON text when the
// client asked for them, and their count.
async function runWrite(client, sql, params, returning) {
  const r = await client.query(
    returning
      ? `with _w as (${sql}) select coalesce(json_agg(_w), '[]')::text as rows, count(*)::integer as n from _w`
      : `with _w as (${sql}) select count(*)::integer as n from _w`,
    params,
  );
  return r.rows[0];
}

class Rest {
  constructor({ config, pool, catalog }) {
    this.config = config;
    this.pool = pool;
    this.catalog = catalog;
  }

  setCatalog(catalog) {
    this.catalog = catalog;
  }

  async handle(req, res, url, rest) {
    const who = resolveRole(req, this.config);
    try {
      if (rest.startsWith('rpc/')) {
        if (req.method !== 'POST') throw new HttpError(405, { code: 'PGRST117', message: `Unsupported HTTP method: ${req.method}`, details: null, hint: null });
        await this.rpc(req, res, url, who, decodeURIComponent(rest.slice(4)));
        return;
      }
      const table = decodeURIComponent(rest);
      const columns = this.catalog.tables.get(table);
      if (!columns || table.includes('/')) throw notFoundTable(table);
      const query = q.parseTableQuery(url, req.headers, table, columns);
      const context = { method: req.method, path: url.pathname };
      if (req.method === 'GET' || req.method === 'HEAD') await this.read(req, res, who, context, table, query);
      else if (req.method === 'POST') await this.insert(req, res, who, context, table, columns, query);
      else if (req.method === 'PATCH') await this.update(req, res, who, context, table, columns, query);
      else if (req.method === 'DELETE') await this.remove(req, res, who, context, table, query);
      else throw new HttpError(405, { code: 'PGRST117', message: `Unsupported HTTP method: ${req.method}`, details: null, hint: null });
    } catch (err) {
      if (err instanceof HttpError) throw err;
      if (err && typeof err.code === 'string' && /^[0-9A-Z]{5}$/.test(err.code)) {
        throw new HttpError(statusOf(err.code, who.role), errorBody(err));
      }
      throw err;
    }
  }

  limitOf(query) {
    const most = this.config.maxRows;
    return query.limit === undefined ? most : Math.min(query.limit, most);
  }

  async read(req, res, who, context, table, query) {
    const where = q.whereClause(query.filters, 1);
    const limit = this.limitOf(query);
    const offset = query.offset ?? 0;
    const params = [...where.params, limit, offset];
    const n = where.params.length;
    const sql =
      `select coalesce(json_agg(_r), '[]')::text as rows, count(*)::integer as n from (` +
      `select ${q.selectList(query.select)} from public.${q.ident(table)} _t${where.sql}${q.orderClause(query.order)}` +
      ` limit $${n + 1} offset $${n + 2}) _r`;
    const wantsCount = query.prefer.count === 'exact';
    const { rows, n: count, total } = await asRole(this.pool, who, context, async (client) => {
      const r = await client.query(sql, params);
      let all = null;
      if (wantsCount) {
        const c = await client.query(`select count(*)::integer as n from public.${q.ident(table)} _t${where.sql}`, where.params);
        all = c.rows[0].n;
      }
      return { rows: r.rows[0].rows, n: r.rows[0].n, total: all };
    });
    if (req.method === 'HEAD') {
      send(res, 200, null, { 'content-range': count === 0 ? `*/${total ?? '*'}` : `${offset}-${offset + count - 1}/${total ?? '*'}` });
      return;
    }
    const partial = total !== null && offset + count < total;
    rowsAnswer(res, req, partial ? 206 : 200, rows, count, offset, total);
  }

  payloadColumns(table, columns, query, body) {
    if (query.columns) return query.columns;
    const first = Array.isArray(body) ? body[0] : body;
    return Object.keys(first ?? {}).map((c) => q.checkColumn(columns, table, c));
  }

  returning(query) {
    const ret = query.prefer.return ?? 'minimal';
    return ret === 'representation' ? ` returning ${q.selectList(query.select)}` : '';
  }

  async insert(req, res, who, context, table, columns, query) {
    const body = parseJson(await readBody(req, BODY_LIMIT), undefined);
    const rows = Array.isArray(body) ? body : [body];
    if (body === undefined || rows.some((r) => r === null || typeof r !== 'object' || Array.isArray(r))) {
      throw new HttpError(400, { code: 'PGRST102', message: 'Empty or invalid json', details: null, hint: null });
    }
    const cols = this.payloadColumns(table, columns, query, body);
    if (cols.length === 0 && rows.length > 0) {
      throw new HttpError(400, { code: 'PGRST102', message: 'Empty or invalid json', details: null, hint: null });
    }
    const list = cols.map(q.ident).join(', ');
    let conflict = '';
    const resolution = query.prefer.resolution;
    if (resolution === 'merge-duplicates' || resolution === 'ignore-duplicates') {
      const target = query.onConflict ? ` (${query.onConflict.map(q.ident).join(', ')})` : '';
      if (!target) {
        throw new HttpError(400, { code: 'PGRST100', message: 'on_conflict is required for an upsert here', details: null, hint: null });
      }
      conflict =
        resolution === 'ignore-duplicates'
          ? ` on conflict${target} do nothing`
          : ` on conflict${target} do update set ${cols.map((c) => `${q.ident(c)} = excluded.${q.ident(c)}`).join(', ')}`;
    }
    const returning = this.returning(query);
    const sql =
      `insert into public.${q.ident(table)} as _t (${list}) select ${list} from json_populate_recordset(null::public.${q.ident(table)}, $1::json)` +
      `${conflict}${returning || ' returning 1'}`;
    const result = await asRole(this.pool, who, context, (client) => runWrite(client, sql, [JSON.stringify(rows)], returning));
    if (returning) rowsAnswer(res, req, 201, result.rows, result.n, 0, null);
    else send(res, 201, null, { 'content-range': `*/${result.n}` });
  }

  requireFilters(query, what) {
    if (query.filters.length === 0) {
      throw new HttpError(400, { code: '21000', message: `${what} requires a WHERE clause`, details: null, hint: null });
    }
  }

  async update(req, res, who, context, table, columns, query) {
    this.requireFilters(query, 'UPDATE');
    const body = parseJson(await readBody(req, BODY_LIMIT), undefined);
    if (body === undefined || body === null || typeof body !== 'object' || Array.isArray(body)) {
      throw new HttpError(400, { code: 'PGRST102', message: 'Empty or invalid json', details: null, hint: null });
    }
    const cols = this.payloadColumns(table, columns, query, body);
    if (cols.length === 0) {
      send(res, 204, null);
      return;
    }
    const where = q.whereClause(query.filters, 2);
    const returning = this.returning(query);
    const sql =
      `update public.${q.ident(table)} _t set ${cols.map((c) => `${q.ident(c)} = _b.${q.ident(c)}`).join(', ')}` +
      ` from (select * from json_populate_record(null::public.${q.ident(table)}, $1::json)) _b${where.sql}${returning || ' returning 1'}`;
    const result = await asRole(this.pool, who, context, (client) =>
      runWrite(client, sql, [JSON.stringify(body), ...where.params], returning),
    );
    if (returning) rowsAnswer(res, req, 200, result.rows, result.n, 0, null);
    else send(res, 204, null, { 'content-range': `*/${result.n}` });
  }

  async remove(req, res, who, context, table, query) {
    this.requireFilters(query, 'DELETE');
    const where = q.whereClause(query.filters, 1);
    const returning = this.returning(query);
    const sql = `delete from public.${q.ident(table)} _t${where.sql}${returning || ' returning 1'}`;
    const result = await asRole(this.pool, who, context, (client) => runWrite(client, sql, where.params, returning));
    if (returning) rowsAnswer(res, req, 200, result.rows, result.n, 0, null);
    else send(res, 204, null, { 'content-range': `*/${result.n}` });
  }

  // The overload of `name` that takes exactly these named arguments (all required ones among them).
  pickFunction(name, given) {
    const candidates = this.catalog.functions.get(name) ?? [];
    const keys = Object.keys(given);
    const found = candidates.find(
      (f) => keys.every((k) => f.args.some((a) => a.name === k)) && f.args.every((a) => !a.required || keys.includes(a.name)),
    );
    if (!found) {
      throw new HttpError(404, {
        code: 'PGRST202',
        message: `Could not find the function public.${name}(${keys.join(', ')}) in the schema cache`,
        details: null,
        hint: null,
      });
    }
    return found;
  }

  async rpc(req, res, url, who, name) {
    const body = parseJson(await readBody(req, BODY_LIMIT), {});
    if (body === null || typeof body !== 'object' || Array.isArray(body)) {
      throw new HttpError(400, { code: 'PGRST102', message: 'Empty or invalid json', details: null, hint: null });
    }
    const answer = await this.call(who, { method: 'POST', path: url.pathname }, name, body);
    if (answer.text === null) send(res, answer.status ?? 204, null);
    else send(res, answer.status ?? 200, answer.text);
  }

  // Calls a function with named arguments as `who`; answers its JSON text (null for void) and the
  // status the function asked for through `response.status`, if any.
  async call(who, context, name, args) {
    const fn = this.pickFunction(name, args);
    const used = fn.args.filter((a) => Object.prototype.hasOwnProperty.call(args, a.name));
    const named = used.map((a) => `${q.ident(a.name)} => _a.${q.ident(a.name)}`).join(', ');
    const record = used.length ? ` from json_to_record($1::json) as _a(${used.map((a) => `${q.ident(a.name)} ${a.type}`).join(', ')})` : '';
    const callText = `public.${q.ident(fn.name)}(${named})`;
    let sql;
    if (fn.returnsVoid) sql = `select ${callText}${record}`;
    else if (fn.returnsSet) {
      sql = used.length
        ? `select coalesce(json_agg(_r), '[]')::text as v from json_to_record($1::json) as _a(${used
            .map((a) => `${q.ident(a.name)} ${a.type}`)
            .join(', ')}), lateral ${callText} _r`
        : `select coalesce(json_agg(_r), '[]')::text as v from ${callText} _r`;
    } else sql = `select to_json(${callText})::text as v${record}`;
    const params = used.length ? [JSON.stringify(args)] : [];
    try {
      return await asRole(this.pool, who, context, async (client) => {
        const r = await client.query(sql, params);
        const s = await client.query(`select current_setting('response.status', true) as status`);
        const asked = Number(s.rows[0].status);
        const status = Number.isInteger(asked) && asked >= 200 && asked <= 599 ? asked : null;
        const text = fn.returnsVoid ? null : r.rows[0]?.v ?? 'null';
        return { text, status };
      });
    } catch (err) {
      if (err instanceof HttpError) throw err;
      if (err && typeof err.code === 'string' && /^[0-9A-Z]{5}$/.test(err.code)) {
        throw new HttpError(statusOf(err.code, who.role), errorBody(err));
      }
      throw err;
    }
  }
}

module.exports = { Rest };

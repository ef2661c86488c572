'use strict';
// The names a request may use: the tables, views and functions of the `public` schema with their
// columns and arguments, read from the database's own catalogue. Whether a role may use one is the
// database's to decide; this only keeps every name in a statement one that exists.

const TABLES = `
  select c.relname as table_name, a.attname as column_name
    from pg_catalog.pg_class c
    join pg_catalog.pg_namespace n on n.oid = c.relnamespace
    join pg_catalog.pg_attribute a on a.attrelid = c.oid
   where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f')
     and a.attnum > 0 and not a.attisdropped
   order by c.relname, a.attnum`;

const FUNCTIONS = `
  select p.proname as name,
         p.proretset as returns_set,
         p.prorettype = 'pg_catalog.void'::pg_catalog.regtype as returns_void,
         coalesce(t.typtype = 'c', false) as returns_composite,
         p.pronargs as nargs,
         p.pronargdefaults as ndefaults,
         coalesce(p.proargnames, '{}') as arg_names,
         coalesce(p.proargmodes::text[], '{}') as arg_modes,
         array(select pg_catalog.format_type(x, null) from unnest(p.proargtypes) with ordinality u(x, i) order by i) as input_types
    from pg_catalog.pg_proc p
    join pg_catalog.pg_namespace n on n.oid = p.pronamespace
    left join pg_catalog.pg_type t on t.oid = p.prorettype
   where n.nspname = 'public' and p.prokind = 'f'
     and p.prorettype <> 'pg_catalog.trigger'::pg_catalog.regtype`;

function inputNames(row) {
  const names = row.arg_names;
  const modes = row.arg_modes;
  if (modes.length === 0) return names.slice(0, row.nargs);
  const out = [];
  modes.forEach((mode, i) => {
    if (mode === 'i' || mode === 'b' || mode === 'v') out.push(names[i] ?? '');
  });
  return out;
}

async function loadCatalog(pool) {
  const [tables, functions] = await Promise.all([pool.query(TABLES), pool.query(FUNCTIONS)]);
  const byTable = new Map();
  for (const row of tables.rows) {
    if (!byTable.has(row.table_name)) byTable.set(row.table_name, new Set());
    byTable.get(row.table_name).add(row.column_name);
  }
  const byFunction = new Map();
  for (const row of functions.rows) {
    const names = inputNames(row);
    // Functions with unnamed arguments cannot be called by name, as a REST call does.
    if (names.some((n) => n === '')) continue;
    const entry = {
      name: row.name,
      args: names.map((name, i) => ({ name, type: row.input_types[i], required: i < names.length - row.ndefaults })),
      returnsSet: row.returns_set || row.returns_composite,
      returnsVoid: row.returns_void,
    };
    if (!byFunction.has(row.name)) byFunction.set(row.name, []);
    byFunction.get(row.name).push(entry);
  }
  return { tables: byTable, functions: byFunction };
}

module.exports = { loadCatalog };

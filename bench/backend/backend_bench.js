'use strict';
// The backend's figures (not a test): on a throw-away stack with 1,000,000 backup rows of 1,000 users
// and 1,000,000 shared rows,
//   - one user's 5,000 backup ids read through the gateway, 1,000 an answer, as the app reads them;
//   - a 50-row backup upsert through the gateway (p50, p95);
//   - the rebuild of the community numbers from the shared rows.
//
//   node --experimental-websocket bench/backend/backend_bench.js
//
// The app's client library does the reads and writes, signed in through the stand-in provider.

const path = require('node:path');
const backend = path.resolve(__dirname, '../../backend');
const { startStack } = require(path.join(backend, 'tests/support/stack'));
const { startProvider } = require(path.join(backend, 'tests/support/oauthProvider'));
const { oauthSignIn } = require(path.join(backend, 'tests/contract/clients'));

const USERS = 1000;
const ROWS_PER_USER = 1000;
const ONE_USER = 5000;
// The other users' ids, made from a number the same way in every statement.
const OTHER_ID = "('00000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid";

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (x) => `${x.toFixed(1)} ms`;

async function main() {
  const provider = await startProvider({ clientId: 'bench', clientSecret: 'bench-secret' });
  const providers = { google: { clientId: 'bench', clientSecret: 'bench-secret', ...provider.urls('google') } };
  const stack = { seen: [], ...(await startStack({ providers, authTriesPerMinute: 100_000 })), provider };
  try {
    const me = await oauthSignIn(stack, 'google', { sub: 'bench-user', email: 'bench@example.test', name: 'Bench' });
    const uid = me.user.id;
    console.log('loading 1,000,000 backup rows of 1,000 users and 1,000,000 shared rows …');
    const t0 = Date.now();
    await stack.value(`update public.profiles set cloud_enabled = true where id = '${uid}'`, { service: true });
    await stack.value(
      `insert into auth.users (id, email) select ${OTHER_ID}, 'u' || g || '@bench.test' from generate_series(1, ${USERS - 1}) g`,
    );
    await stack.value(
      `insert into public.match_backup (user_id, match_id, started_at, ended_at, event_id, best_of, my_team_id, games, result, deck_name, deck_hash, deck_main)
       select u.id, encode(sha256(convert_to(u.id::text || ':' || n, 'UTF8')), 'hex'), now() - n * interval '1 minute', now() - n * interval '1 minute',
              'Ladder', 1, 1, '[{"winningTeamId":1,"onPlay":true}]', 'win', 'Mono Red', 'aaaaaaaaaaaaaaaa', array[1,2,3,4,5,6,7,8,9,10]::bigint[]
         from (select ${OTHER_ID} as id from generate_series(1, ${USERS - 1}) g) u, generate_series(1, ${ROWS_PER_USER}) n`,
      { service: true },
    );
    await stack.value(
      `insert into public.match_backup (user_id, match_id, started_at, ended_at, event_id, best_of, my_team_id, games, result)
       select '${uid}', encode(sha256(convert_to('${uid}:' || n, 'UTF8')), 'hex'), now() - n * interval '1 minute', now() - n * interval '1 minute',
              'Ladder', 1, 1, '[]', 'win'
         from generate_series(1, ${ONE_USER}) n`,
      { service: true },
    );
    const archetypes = Array.from({ length: 40 }, (_, i) => `'standard-deck-${i}'`).join(',');
    await stack.value(
      `insert into public.shared_matches (user_id, client_hash, started_at, ended_at, format, best_of, ranked, my_archetype, opp_archetype, result, games)
       select u.id, encode(sha256(convert_to(u.id::text || ':s' || n, 'UTF8')), 'hex'), now(), now(), 'standard', 1 + 2 * (n % 2), true,
              (array[${archetypes}])[1 + (n % 40)], (array[${archetypes}])[1 + ((n * 7 + u.k) % 40)],
              case when (n + u.k) % 3 = 0 then 'loss' else 'win' end, jsonb_build_array(jsonb_build_object('onPlay', n % 2 = 0))
         from (select ${OTHER_ID} as id, g as k from generate_series(1, ${USERS - 1}) g
               union all select '${uid}'::uuid, 0) u, generate_series(1, ${ROWS_PER_USER}) n`,
      { service: true },
    );
    await stack.value('analyze', { service: true });
    console.log(`loaded in ${((Date.now() - t0) / 1000).toFixed(1)} s`);

    const readIds = async () => {
      const ids = [];
      for (let from = 0; ; from += 1000) {
        const { data, error } = await me.client.from('match_backup').select('match_id').eq('user_id', uid).order('match_id').range(from, from + 999);
        if (error) throw new Error(error.message);
        ids.push(...data);
        if (data.length < 1000) return ids;
      }
    };
    const reads = [];
    for (let i = 0; i < 25; i += 1) {
      const t = performance.now();
      const ids = await readIds();
      reads.push(performance.now() - t);
      if (ids.length !== ONE_USER) throw new Error(`read ${ids.length} ids`);
    }
    // The same reads without the client library: what the gateway and the database take.
    const raw = [];
    for (let i = 0; i < 25; i += 1) {
      const t = performance.now();
      for (let from = 0; from < ONE_USER; from += 1000) {
        const r = await fetch(`${stack.url}/rest/v1/match_backup?select=match_id&user_id=eq.${uid}&order=match_id&offset=${from}&limit=1000`, {
          headers: { apikey: stack.key, authorization: `Bearer ${me.session.access_token}` },
        });
        await r.json();
      }
      raw.push(performance.now() - t);
    }
    const upserts = [];
    for (let i = 0; i < 200; i += 1) {
      const rows = Array.from({ length: 50 }, (_, j) => {
        const n = i * 50 + j;
        return {
          user_id: uid,
          match_id: require('node:crypto').createHash('sha256').update(`${uid}:new-${n}`).digest('hex'),
          started_at: new Date(Date.now() - n * 1000).toISOString(),
          ended_at: new Date(Date.now() - n * 1000).toISOString(),
          event_id: 'Ladder',
          best_of: 1,
          my_team_id: 1,
          games: [{ winningTeamId: 1, onPlay: true, mulligans: 0 }],
          result: 'win',
          deck_main: Array.from({ length: 60 }, (_, c) => 70000 + c),
        };
      });
      const t = performance.now();
      const { error } = await me.client.from('match_backup').upsert(rows, { onConflict: 'user_id,match_id' });
      upserts.push(performance.now() - t);
      if (error) throw new Error(error.message);
    }
    const rebuilds = [];
    for (let i = 0; i < 3; i += 1) {
      const t = performance.now();
      await stack.value('select public.rebuild_matchup_rollup()', { service: true });
      rebuilds.push(performance.now() - t);
    }
    console.log(`5,000 ids of one user, 5 ranges:   median ${ms(quantile(reads, 0.5))}, p95 ${ms(quantile(reads, 0.95))}`);
    console.log(`  the same without the client:    median ${ms(quantile(raw, 0.5))}, p95 ${ms(quantile(raw, 0.95))}`);
    console.log(`50-row backup upsert:             median ${ms(quantile(upserts, 0.5))}, p95 ${ms(quantile(upserts, 0.95))}`);
    console.log(`roll-up rebuild, 1,000,000 rows:  median ${ms(quantile(rebuilds, 0.5))}, slowest ${ms(Math.max(...rebuilds))}`);
  } finally {
    await provider.close();
    stack.stop();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

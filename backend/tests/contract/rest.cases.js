'use strict';
// Every data call of the app, as its client sends it, and what another user can do to those rows.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { newClient, oauthSignIn } = require('./clients');

const pairHash = (a, b) => crypto.createHash('sha256').update(`${a}:${b}`).digest('hex');
const iso = (ms) => new Date(ms).toISOString();

function backupRow(userId, n) {
  const started = Date.UTC(2026, 9, 1) + n * 60_000;
  return {
    user_id: userId,
    match_id: pairHash(userId, `match-${n}`),
    started_at: iso(started),
    ended_at: iso(started + 30_000),
    event_id: 'Ladder',
    best_of: 1,
    my_team_id: 1,
    games: [{ winningTeamId: 1, reason: 'ResultReason_Game', onPlay: true, mulligans: 0, firstLandTurn: 1 }],
    result: n % 3 === 0 ? 'loss' : 'win',
    result_reason: null,
    deck_name: 'Mono Red',
    deck_id: 'deck-1',
    deck_hash: '0123456789abcdef',
    my_rank: 'Gold 2',
    season_ordinal: 90,
    deck_main: [1, 2, 3],
    deck_side: [],
  };
}

function sharedRow(userId, n, mine, theirs, result) {
  return {
    user_id: userId,
    client_hash: pairHash(userId, `shared-${n}`),
    started_at: iso(Date.UTC(2026, 9, 1) + n * 60_000),
    ended_at: iso(Date.UTC(2026, 9, 1) + n * 60_000 + 30_000),
    format: 'standard',
    best_of: 1,
    ranked: true,
    rank: 'Gold 2',
    season_ordinal: 90,
    my_deck_hash: '0123456789abcdef',
    my_archetype: mine,
    opp_archetype: theirs,
    opp_confidence: 0.8,
    result,
    games: [{ onPlay: n % 2 === 0, won: result === 'win' }],
  };
}

function deckRow(userId, hash, name) {
  return { user_id: userId, deck_hash: hash, name, format: 'standard', main: [1, 1, 2, 3], side: [4], played_at: iso(Date.now()) };
}

const chunks = (rows, size = 50) => Array.from({ length: Math.ceil(rows.length / size) }, (_, i) => rows.slice(i * size, i * size + size));

// All rows of a query, 1,000 an answer, as the app reads them.
async function readAll(makeQuery) {
  const rows = [];
  for (let from = 0; ; from += 1000) {
    const { data, error } = await makeQuery().range(from, from + 999);
    if (error) throw error;
    rows.push(...data);
    if (data.length < 1000) return rows;
  }
}

module.exports = (stack) => {
  describe('data calls', () => {
    let a;
    let b;

    before(async () => {
      a = await oauthSignIn(stack, 'google', { sub: 'rest-a', email: 'rest.a@example.test', name: 'Ayla' });
      b = await oauthSignIn(stack, 'google', { sub: 'rest-b', email: 'rest.b@example.test', name: 'Bram' });
    });

    describe('sharing, backups and decks', () => {
      it('switches sharing on and reads it back', async () => {
        for (const who of [a, b]) {
          const set = await who.client.from('profiles').update({ cloud_enabled: true }).eq('id', who.user.id);
          assert.equal(set.error, null);
          const read = await who.client.from('profiles').select('cloud_enabled').eq('id', who.user.id).maybeSingle();
          assert.deepEqual(read.data, { cloud_enabled: true });
        }
      });

      it('backs up 1,200 matches in chunks of 50 and reads their ids back 1,000 at a time', async () => {
        const rows = Array.from({ length: 1200 }, (_, n) => backupRow(a.user.id, n));
        for (const chunk of chunks(rows)) {
          const { error } = await a.client.from('match_backup').upsert(chunk, { onConflict: 'user_id,match_id' });
          assert.equal(error, null);
        }
        const once = await a.client.from('match_backup').select('match_id').eq('user_id', a.user.id);
        assert.equal(once.data.length, 1000, 'one answer holds at most 1,000 rows');
        const ids = await readAll(() => a.client.from('match_backup').select('match_id').eq('user_id', a.user.id));
        assert.equal(new Set(ids.map((r) => r.match_id)).size, 1200);

        const full = await readAll(() =>
          a.client
            .from('match_backup')
            .select('match_id,started_at,ended_at,event_id,best_of,my_team_id,games,result,result_reason,deck_name,deck_id,deck_hash,my_rank,season_ordinal,deck_main,deck_side')
            .eq('user_id', a.user.id)
            .order('ended_at', { ascending: false }),
        );
        assert.equal(full.length, 1200);
        assert.equal(full[0].match_id, pairHash(a.user.id, 'match-1199'), 'newest first');
        assert.deepEqual(full[0].deck_main, [1, 2, 3]);
        assert.equal(Date.parse(full[0].ended_at), Date.parse(rows[1199].ended_at));

        const again = await a.client.from('match_backup').upsert([{ ...rows[0], result: 'draw' }], { onConflict: 'user_id,match_id' });
        assert.equal(again.error, null, 'an upsert of a row already there updates it');
      });

      it('deletes backup rows by id, in chunks', async () => {
        const gone = [pairHash(a.user.id, 'match-0'), pairHash(a.user.id, 'match-1'), 'f'.repeat(64)];
        const { error } = await a.client.from('match_backup').delete().eq('user_id', a.user.id).in('match_id', gone);
        assert.equal(error, null);
        const ids = await readAll(() => a.client.from('match_backup').select('match_id').eq('user_id', a.user.id));
        assert.equal(ids.length, 1198);
      });

      it('shares matches without duplicates and saves decks by hash', async () => {
        const shared = Array.from({ length: 30 }, (_, n) => sharedRow(a.user.id, n, 'standard-mono-red', 'standard-azorius-control', n < 18 ? 'win' : 'loss'));
        for (const chunk of chunks(shared)) {
          assert.equal((await a.client.from('shared_matches').upsert(chunk, { onConflict: 'user_id,client_hash', ignoreDuplicates: true })).error, null);
        }
        assert.equal((await a.client.from('shared_matches').upsert(shared.slice(0, 5), { onConflict: 'user_id,client_hash', ignoreDuplicates: true })).error, null);

        const decks = [deckRow(a.user.id, 'aaaaaaaaaaaaaaaa', 'Mono Red'), deckRow(a.user.id, 'bbbbbbbbbbbbbbbb', 'Azorius Control')];
        assert.equal((await a.client.from('decks').upsert(decks, { onConflict: 'user_id,deck_hash' })).error, null);
        assert.equal((await a.client.from('decks').upsert([{ ...decks[0], main: [1, 1, 2, 3, 5] }], { onConflict: 'user_id,deck_hash' })).error, null);
        const read = await a.client
          .from('decks')
          .select('deck_hash,name,format,main,side,played_at,is_public,public_slug,public_id,public_list')
          .eq('user_id', a.user.id)
          .order('played_at', { ascending: false })
          .range(0, 999);
        assert.equal(read.error, null);
        assert.deepEqual(read.data.map((d) => d.deck_hash).sort(), ['aaaaaaaaaaaaaaaa', 'bbbbbbbbbbbbbbbb']);
        assert.deepEqual(read.data.find((d) => d.deck_hash === 'aaaaaaaaaaaaaaaa').main, [1, 1, 2, 3, 5]);

        const forged = await a.client.from('decks').upsert([{ ...decks[1], is_public: true, public_list: 'x' }], { onConflict: 'user_id,deck_hash' });
        assert.equal(forged.error?.code, '42501', 'a deck is not made public by a write');
      });

      it('shows the community numbers to anyone, once rebuilt', async () => {
        await stack.value('select public.rebuild_matchup_rollup()', { service: true });
        const anonymous = newClient(stack);
        const { data, error } = await anonymous
          .from('matchup_rollup')
          .select('format,best_of,a_archetype,b_archetype,games,a_wins,a_on_play_games,a_on_play_wins,contributors')
          .eq('format', 'standard')
          .eq('best_of', 1)
          .range(0, 999);
        assert.equal(error, null);
        assert.deepEqual(data, [
          {
            format: 'standard',
            best_of: 1,
            a_archetype: 'standard-azorius-control',
            b_archetype: 'standard-mono-red',
            games: 30,
            a_wins: 12,
            a_on_play_games: 15,
            a_on_play_wins: 6,
            contributors: 1,
          },
        ]);
      });
    });

    describe('what another user can do', () => {
      it('B reads none of A\'s rows and changes, deletes or writes none of them', async () => {
        for (const table of ['match_backup', 'shared_matches', 'decks']) {
          const read = await b.client.from(table).select('user_id').eq('user_id', a.user.id);
          assert.deepEqual(read.data, [], `B reads none of A's ${table}`);
          const removed = await b.client.from(table).delete().eq('user_id', a.user.id).select('user_id');
          assert.deepEqual(removed.data, [], `B deletes none of A's ${table}`);
        }
        const profile = await b.client.from('profiles').update({ cloud_enabled: false }).eq('id', a.user.id).select('id');
        assert.deepEqual(profile.data, [], 'B cannot switch A\'s sharing off');
        const readProfile = await b.client.from('profiles').select('id').eq('id', a.user.id);
        assert.deepEqual(readProfile.data, []);
        const written = await b.client.from('match_backup').upsert([backupRow(a.user.id, 5000)], { onConflict: 'user_id,match_id' });
        assert.equal(written.error?.code, '42501');
        const overwrite = await b.client.from('match_backup').upsert([{ ...backupRow(a.user.id, 5), user_id: b.user.id }], { onConflict: 'user_id,match_id' });
        assert.equal(overwrite.error, null, 'the same backup id under B\'s own user is B\'s own row');
        const handOver = await b.client.from('decks').update({ user_id: a.user.id }).eq('user_id', b.user.id).select('user_id');
        assert.ok(handOver.error || handOver.data.length === 0, 'B cannot hand rows to A');

        const ids = await readAll(() => a.client.from('match_backup').select('match_id').eq('user_id', a.user.id));
        assert.equal(ids.length, 1198, 'A\'s backup stays');
        assert.equal((await a.client.from('decks').select('deck_hash').eq('user_id', a.user.id)).data.length, 2);
      });

      it('an upload racing the switch to off leaves nothing behind', async () => {
        const c = await oauthSignIn(stack, 'google', { sub: 'rest-c', email: 'rest.c@example.test', name: 'Cato' });
        for (let round = 0; round < 3; round += 1) {
          assert.equal((await c.client.from('profiles').update({ cloud_enabled: true }).eq('id', c.user.id)).error, null);
          const rows = Array.from({ length: 400 }, (_, n) => backupRow(c.user.id, round * 1000 + n));
          const uploads = chunks(rows).map((chunk) => c.client.from('match_backup').upsert(chunk, { onConflict: 'user_id,match_id' }));
          const off = new Promise((r) => setTimeout(r, 5 * round)).then(() => c.client.from('profiles').update({ cloud_enabled: false }).eq('id', c.user.id));
          const results = await Promise.all([...uploads, off]);
          assert.equal(results[results.length - 1].error, null);
          assert.ok(results.slice(0, -1).every((r) => r.error === null || r.error.code === '42501'), 'a refused chunk is refused by the row rules');
          const left = await c.client.from('match_backup').select('match_id').eq('user_id', c.user.id);
          assert.deepEqual(left.data, [], `round ${round}: no backup row outlives the switch`);
        }
      });
    });

    describe('friends, handles and public decks', () => {
      it('swaps friend codes and compares what each shared', async () => {
        const code = await b.client.rpc('my_friend_code', { regenerate: false });
        assert.match(code.data, /^[A-HJKMNP-Z2-9]{8}$/);
        assert.equal((await b.client.rpc('my_friend_code', { regenerate: false })).data, code.data);

        const none = await a.client.rpc('add_friend_by_code', { code: 'ZZZZ2222' });
        assert.match(none.error.message, /no such code/);
        const own = await b.client.rpc('add_friend_by_code', { code: code.data });
        assert.match(own.error.message, /your own code/);
        const added = await a.client.rpc('add_friend_by_code', { code: code.data.toLowerCase() });
        assert.equal(added.error, null);

        const lines = await a.client.rpc('friend_lines', { season: null });
        assert.equal(lines.error, null);
        assert.deepEqual(
          lines.data.map((l) => [l.user_id, l.is_me, l.matches, l.wins, l.losses]).sort(),
          [[a.user.id, true, 30, 18, 12], [b.user.id, false, 0, 0, 0]].sort(),
        );
        const season = await a.client.rpc('friend_lines', { season: 90 });
        assert.equal(season.data.find((l) => l.is_me).matches, 30);

        const removed = await b.client.rpc('remove_friend', { friend: a.user.id });
        assert.equal(removed.data, true);
        assert.equal((await a.client.rpc('friend_lines', { season: null })).data.length, 1);

        const renewed = await b.client.rpc('my_friend_code', { regenerate: true });
        assert.notEqual(renewed.data, code.data);
        assert.match((await a.client.rpc('add_friend_by_code', { code: code.data })).error.message, /no such code/);
      });

      it('counts wrong friend codes across requests and then makes the guesser wait', async () => {
        const g = await oauthSignIn(stack, 'google', { sub: 'rest-g', email: 'rest.g@example.test', name: 'Guesser' });
        const right = (await b.client.rpc('my_friend_code', { regenerate: false })).data;
        let lastError = null;
        for (let i = 0; i < 10; i += 1) lastError = (await g.client.rpc('add_friend_by_code', { code: `WRNG${2222 + i}` })).error;
        assert.match(lastError.message, /no such code/);
        const blocked = await g.client.rpc('add_friend_by_code', { code: right });
        assert.equal(blocked.status, 429);
        assert.match(blocked.error.message, /too many tries/);
      });

      it('claims a handle, names the profile, and publishes a deck to it', async () => {
        const claimed = await a.client.rpc('claim_handle', { new_handle: 'Ayla_R' });
        assert.equal(claimed.data, 'ayla_r');
        const taken = await b.client.rpc('claim_handle', { new_handle: 'ayla_r' });
        assert.match(taken.error.message, /unique|duplicate/);
        const reserved = await b.client.rpc('claim_handle', { new_handle: 'admin' });
        assert.equal(reserved.error.message, 'That name is reserved. Try another.');

        assert.equal((await a.client.from('profiles').update({ display_name: 'Ayla' }).eq('id', a.user.id)).error, null);
        const long = await a.client.from('profiles').update({ display_name: 'x'.repeat(41) }).eq('id', a.user.id);
        assert.equal(long.error?.code, '23514');
        const settings = await a.client.from('profiles').select('handle,profile_public,display_name').eq('id', a.user.id).maybeSingle();
        assert.deepEqual(settings.data, { handle: 'ayla_r', profile_public: false, display_name: 'Ayla' });

        const early = await a.client.rpc('set_deck_public', { deck_hash_in: 'aaaaaaaaaaaaaaaa', make_public: true, list_in: 'Deck\n4 Mountain' });
        assert.match(early.error.message, /profile is not public/);
        assert.equal((await a.client.from('profiles').update({ profile_public: true }).eq('id', a.user.id)).error, null);
        const published = await a.client.rpc('set_deck_public', { deck_hash_in: 'aaaaaaaaaaaaaaaa', make_public: true, list_in: 'Deck\n4 Mountain' });
        assert.equal(published.data, true);
        const missing = await a.client.rpc('set_deck_public', { deck_hash_in: 'cccccccccccccccc', make_public: true, list_in: null });
        assert.equal(missing.data, false);
        const deck = await a.client.from('decks').select('is_public,public_slug,public_id,public_list').eq('user_id', a.user.id).eq('deck_hash', 'aaaaaaaaaaaaaaaa').maybeSingle();
        assert.equal(deck.data.is_public, true);
        assert.equal(deck.data.public_slug, 'mono-red');
        assert.match(deck.data.public_id, /^[a-z0-9]{10}$/);
        const notMine = await b.client.rpc('set_deck_public', { deck_hash_in: 'aaaaaaaaaaaaaaaa', make_public: false, list_in: null });
        assert.equal(notMine.data, false, 'B cannot take down A\'s deck');
      });
    });

    describe('switching sharing off', () => {
      it('deletes everything A shared and backed up, and leaves B\'s rows', async () => {
        const bShared = [sharedRow(b.user.id, 1, 'standard-mono-red', null, 'win')];
        assert.equal((await b.client.from('shared_matches').upsert(bShared, { onConflict: 'user_id,client_hash', ignoreDuplicates: true })).error, null);
        assert.equal((await a.client.from('profiles').update({ cloud_enabled: false }).eq('id', a.user.id)).error, null);
        for (const table of ['shared_matches', 'decks', 'match_backup']) {
          assert.equal((await a.client.from(table).delete().eq('user_id', a.user.id)).error, null);
          assert.deepEqual((await a.client.from(table).select('user_id').eq('user_id', a.user.id)).data, [], `A has no ${table} left`);
        }
        assert.equal((await b.client.from('shared_matches').select('client_hash').eq('user_id', b.user.id)).data.length, 1);
        assert.equal((await b.client.from('match_backup').select('match_id').eq('user_id', b.user.id)).data.length, 1);
        const refused = await a.client.from('match_backup').upsert([backupRow(a.user.id, 9000)], { onConflict: 'user_id,match_id' });
        assert.equal(refused.error?.code, '42501', 'no writes while sharing is off');
      });
    });
  });
};

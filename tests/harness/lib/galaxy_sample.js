'use strict';
// The generated star catalogue the galaxy's road runs on, read the way the galaxy reads it, so a test
// can pick real names from it and know the counts the galaxy should show.

const fs = require('node:fs');
const path = require('node:path');

const kTokenBits = 256 | 2048;
const kSize = { u8: 1, u16: 2, u32: 4, f32: 4 };

function read(dir) {
  if (!dir || !fs.existsSync(path.join(dir, 'universe-meta.json'))) {
    throw new Error('MLG_GALAXY_SAMPLE does not name the generated catalogue (the build makes it in build/galaxy-sample)');
  }
  const meta = JSON.parse(fs.readFileSync(path.join(dir, 'universe-meta.json'), 'utf8'));
  const bin = fs.readFileSync(path.join(dir, 'universe.bin'));
  const column = (name) => {
    const c = meta.columns[name];
    const out = new Array(c.length);
    for (let i = 0; i < c.length; i++) {
      const at = c.offset + i * kSize[c.type];
      out[i] = c.type === 'u8' ? bin[at] : c.type === 'u16' ? bin.readUInt16LE(at) : c.type === 'u32' ? bin.readUInt32LE(at) : bin.readFloatLE(at);
    }
    return out;
  };
  const nameIdx = column('nameIdx');
  const oracleIdx = column('oracleIdx');
  const typeMask = column('typeMask');
  const setIdx = column('setIdx');
  const tokenName = new Set();
  for (let i = 0; i < meta.count; i++) if (typeMask[i] & kTokenBits) tokenName.add(nameIdx[i]);

  return {
    meta,
    // `count` names of cards that are not tokens, from name index `from` on; with `comma` and `split`
    // the first of them has a comma and the second is a split card.
    cardNames(count, from, { comma = false, split = false } = {}) {
      const usable = (n) => !tokenName.has(n);
      const names = [];
      const take = (test) => {
        const n = meta.names.findIndex((name, k) => k >= from && usable(k) && test(name) && !names.includes(name));
        if (n >= 0) names.push(meta.names[n]);
      };
      if (comma) take((name) => name.includes(', '));
      if (split) take((name) => name.includes(' // '));
      while (names.length < count) take((name) => !name.includes(',') && !name.includes(' // '));
      return names;
    },
    // The distinct oracle ids of the printings called by any of `names`, ascending.
    oraclesNamed(names) {
      const wanted = new Set(names.map((n) => meta.names.indexOf(n)));
      const out = new Set();
      for (let i = 0; i < meta.count; i++) if (wanted.has(nameIdx[i])) out.add(oracleIdx[i]);
      return [...out].sort((a, b) => a - b);
    },
    // Printings the galaxy's first filter shows (tokens and art cards hidden), of `oracles` when given.
    visibleOf({ oracles } = {}) {
      const keep = oracles ? new Set(oracles) : null;
      let n = 0;
      for (let i = 0; i < meta.count; i++) if ((typeMask[i] & kTokenBits) === 0 && (!keep || keep.has(oracleIdx[i]))) n += 1;
      return n;
    },
    // The set with the most printings that is not a token set: { index, code, count } (its count is what
    // the galaxy shows, as such a set holds no tokens).
    largestSet() {
      let best = -1;
      meta.sets.forEach((s, k) => {
        if (meta.setTypes[s.type] !== 'token' && (best < 0 || s.count > meta.sets[best].count)) best = k;
      });
      const tokens = setIdx.filter((s, i) => s === best && (typeMask[i] & kTokenBits) !== 0).length;
      return { index: best, code: meta.sets[best].code, count: meta.sets[best].count - tokens };
    },
  };
}

module.exports = { read };

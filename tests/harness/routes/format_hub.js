'use strict';
// The meta feed of meta_site.js with a sets bundle that carries a formats block: Standard and Pioneer
// set pools, ban lists and a rotation. `/meta/sets.json` answers yesterday's lists by default; the
// mode "changed" answers today's, where one card of the Standard Bo1 board's top deck is newly banned
// in Standard and one Pioneer ban is lifted. `hub` is exported for the tests' expectations.

const metaRoutes = require('./meta_site');
const { site } = metaRoutes;

const DAY_MS = 86_400_000;
const isoDay = (ms) => new Date(ms).toISOString().slice(0, 10);

function uuid(n) {
  return `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
}

// "Road Card 100" is a mainboard card of standard-bo1-deck-1, the top deck of the featured board, and
// of no other deck.
const newBan = { name: 'Road Card 100', scryfallId: uuid(100), setCode: 'rd2', reason: 'Format health' };
const liftedBan = { name: 'Trail Pioneer Card', scryfallId: uuid(7_001), setCode: 'rd1' };

function setsBundle(date, { standardBans, pioneerBans }) {
  const standardSets = [
    { code: 'rd3', name: 'Road Three', enterDate: date, exitDate: null, exitRough: 'Q1 2029', iconSvg: '', releasedAt: date, cardCount: 250 },
    { code: 'rd2', name: 'Road Two', enterDate: date, exitDate: null, exitRough: 'Q1 2028', iconSvg: '', releasedAt: date, cardCount: 250 },
    { code: 'rd1', name: 'Road One', enterDate: date, exitDate: null, exitRough: 'Q1 2027', iconSvg: '', releasedAt: date, cardCount: 250 },
  ];
  return {
    generatedAt: `${date}T12:29:00.970Z`,
    date,
    version: '1.5.0',
    sets: [],
    formats: {
      standard: {
        sets: standardSets,
        bans: standardBans,
        rotation: { nextDate: null, roughLabel: 'Q1 2027', setCodes: ['rd1'], cardNames: ['road card 101', 'road card 205'] },
      },
      pioneer: {
        sinceDate: '2012-10-05',
        sets: standardSets.map(({ code, name, releasedAt }) => ({ code, name, iconSvg: '', releasedAt })),
        bans: pioneerBans,
      },
      sources: ['wizards'],
    },
  };
}

const baseStandard = [{ name: 'Road Old Ban', scryfallId: uuid(6_001), setCode: 'rd1', reason: 'Too fast' }];
const basePioneer = [{ name: 'Trail Kept Ban', scryfallId: uuid(7_000), setCode: 'rd1' }, liftedBan];

const hub = {
  today: site.today,
  yesterday: isoDay(Date.parse(site.today) - DAY_MS),
  newBan,
  liftedBan,
};
hub.baseline = setsBundle(hub.yesterday, { standardBans: baseStandard, pioneerBans: basePioneer });
hub.changed = setsBundle(hub.today, { standardBans: [...baseStandard, newBan], pioneerBans: basePioneer.filter((b) => b !== liftedBan) });

function withSets(table) {
  table.routes['/meta/sets.json'] = { json: hub.baseline, modes: { changed: { json: hub.changed } } };
  return table;
}

const routes = (road) => {
  const table = metaRoutes(road);
  withSets(table.$MLG_SITE_HOST);
  withSets(table.$MLG_SITE_MIRROR_HOST);
  return table;
};

module.exports = routes;
module.exports.hub = hub;
module.exports.site = site;

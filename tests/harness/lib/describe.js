'use strict';
// Writes the road's description (road.json) for lib/road.js: the product hosts by build setting, the
// extra hosts and the hosts that are down.
//   node describe.js OUT [--setting NAME=host]... [--extra host]... [--down host]...
const fs = require('node:fs');

const [out, ...args] = process.argv.slice(2);
const road = { hosts: {}, extra: [], down: [] };
for (let i = 0; i < args.length; i += 2) {
  const value = args[i + 1];
  if (args[i] === '--setting') {
    const at = value.indexOf('=');
    if (at > 0) road.hosts[value.slice(0, at)] = value.slice(at + 1);
  } else if (args[i] === '--extra') {
    road.extra.push(value);
  } else if (args[i] === '--down') {
    road.down.push(value);
  }
}
fs.writeFileSync(out, JSON.stringify(road, null, 2) + '\n');

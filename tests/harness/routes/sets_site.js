'use strict';
// The product site and its mirror for the Set Radar's road run: the meta feed of meta_site, the sets
// feed of fixtures/set_radar.js (the mode "quiet" serves a bundle whose sets are all on the game), the
// released set's gallery, the trailer's embed page, and the set icon, card image, spoiler and video
// hosts. `routes(now)` answers a table of the road's description, which names the video hosts.

const fixture = require('../fixtures/set_radar');
const { site: meta } = require('./meta_site');

// The page the product site serves for the program's trailer frame. On load it tries what a hostile
// page would: take the program's window elsewhere and open a window; a button tries the first after a
// click, when a browser lets a frame do more, and a link opens the video's page in a new window as the
// player's own link does. It reports each attempt to the site, and shows the video host's player.
function embedPage(videoHost, embedHost) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>Trailer</title></head><body>
<button id="leave">Leave</button> <a id="pop" href="https://${videoHost}/watch?v=popup" target="_blank">Watch on the video host</a>
<div id="player"></div>
<script>
  const v = new URLSearchParams(location.search).get('v') || '';
  const leave = () => { try { top.location.href = 'https://${videoHost}/watch?v=escape'; return 'navigated'; } catch (e) { return 'refused'; } };
  const pop = () => { try { return window.open('https://${videoHost}/watch?v=popup') ? 'opened' : 'refused'; } catch (e) { return 'refused'; } };
  const report = (step, result) => fetch('/yt-embed-report?' + new URLSearchParams({ v, step, result }));
  report('load', leave() + ' ' + pop());
  document.getElementById('leave').addEventListener('click', () => report('leave', leave()));
  document.getElementById('pop').addEventListener('click', () => report('pop', 'clicked'));
  const frame = document.createElement('iframe');
  frame.src = 'https://${embedHost}/embed/' + encodeURIComponent(v) + '?rel=0&autoplay=1';
  document.getElementById('player').appendChild(frame);
</script></body></html>`;
}

const kTinyJpeg = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA0MDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==',
  'base64',
);
const kIcon = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/></svg>';

// The road's routes: the meta feed of meta_site, this sets feed (the mode "quiet" serves the quiet
// bundle), the released set's gallery, the embed page, and the image and video hosts. A table of the
// road's description, which names the video hosts.
const routes = (now = Date.now()) => (road) => {
  const site = () => ({
    cors: true,
    routes: {
      '/meta/latest.json': { json: meta.latest },
      '/meta/history.json': { json: meta.history },
      '/meta/sets.json': { json: fixture.setsBundle(now), modes: { quiet: { json: fixture.setsBundle(now, { quiet: true }) } } },
      '/meta/sets/zqc.json': { json: { code: 'zqc', cards: fixture.cards('zqc', 60), tokens: [] } },
      '/yt-embed.html': { body: embedPage(road.hosts.MLG_VIDEO_HOST, road.hosts.MLG_VIDEO_EMBED_HOST), type: 'text/html; charset=utf-8' },
      '/yt-embed-report': { body: 'ok', type: 'text/plain' },
      '/version.json': { json: { version: '0.0.1', notes: '' } },
      '/status.json': { json: { state: 'operational', headline: '', detail: '' } },
    },
  });
  return {
    $MLG_SITE_HOST: site(),
    $MLG_SITE_MIRROR_HOST: site(),
    'cards.scryfall.io': { routes: { '/*': { body: kTinyJpeg, type: 'image/jpeg' } } },
    'svgs.scryfall.io': { routes: { '/*': { body: kIcon, type: 'image/svg+xml' } } },
    $MLG_SPOILER_HOST: { routes: { '/*': { body: kTinyJpeg, type: 'image/jpeg' } } },
    $MLG_VIDEO_EMBED_HOST: { routes: { '/embed/*': { body: '<!doctype html><title>Player</title><p>player</p>', type: 'text/html' } } },
    $MLG_VIDEO_HOST: { routes: { '/*': { body: '<!doctype html><title>Video</title>', type: 'text/html' } } },
  };
};

module.exports = { routes };

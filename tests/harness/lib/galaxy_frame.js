'use strict';
// The main window's galaxy frame as a picture: how much of it is lit.

const png = require('./png');

// Share of the screenshot's pixels in the frame's box, less `margin` (CSS pixels off each side, e.g.
// to leave the galaxy's panels out), that are lit: stars on black give a small share, a lit screen a
// large one.
async function litShare(session, margin = { top: 40, right: 10, bottom: 40, left: 10 }) {
  const box = await session.execute(`const r = document.querySelector('.glimmerfen-frame').getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height), ratio: devicePixelRatio };`);
  const shot = png.decode(await session.screenshot());
  let lit = 0;
  let all = 0;
  for (let y = box.y + margin.top; y < box.y + box.h - margin.bottom; y += 3) {
    for (let x = box.x + margin.left; x < box.x + box.w - margin.right; x += 3) {
      const [r, g, b] = shot.at(Math.min(shot.width - 1, Math.round(x * box.ratio)), Math.min(shot.height - 1, Math.round(y * box.ratio)));
      all += 1;
      if (r + g + b > 150) lit += 1;
    }
  }
  return lit / all;
}

module.exports = { litShare };
